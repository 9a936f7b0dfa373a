#include "data/refusal/refused_argument.h"

#include <QRegularExpression>
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"
#include "data/repositories/zatca/zatca_xml.h"
#include "support/zatca_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace zatca_fixtures;

const QString uuid = QStringLiteral("8d487816-70b8-4ade-a618-9d620b73814a");

QString build(const ZatcaInvoiceInput& input, std::int64_t icv = 1) {
    return ZatcaUblXmlBuilder::build(icv, input, uuid, ZatcaHashChain::genesisHash());
}

// xmllint reads the document as well-formed XML.
void expectWellFormed(const QString& xml, const std::string& name) {
    const ToolResult result = runTool("xmllint", {"--noout", "-"}, xml.toUtf8());
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err.toStdString();
}

QString addressXml(const QString& street) {
    return "<cac:PostalAddress><cbc:StreetName>" + street +
           "</cbc:StreetName><cbc:BuildingNumber>1234</cbc:BuildingNumber><cbc:CitySubdivisionName>Al Olaya"
           "</cbc:CitySubdivisionName><cbc:CityName>Riyadh</cbc:CityName><cbc:PostalZone>12211</cbc:PostalZone>"
           "<cac:Country><cbc:IdentificationCode>SA</cbc:IdentificationCode></cac:Country></cac:PostalAddress>";
}

const QString vatScheme = "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>";

QString amountXml(const char* name, const char* value) {
    return QStringLiteral("<cbc:%1 currencyID=\"SAR\">%2</cbc:%1>").arg(QLatin1String(name), QLatin1String(value));
}

QString head(const char* typeName, const char* typeCode) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:"
               "Invoice-2\" xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
               "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"><cbc:ProfileID>"
               "reporting:1.0</cbc:ProfileID><cbc:ID>INV-1</cbc:ID><cbc:UUID>")
        + uuid + "</cbc:UUID><cbc:IssueDate>2024-03-07</cbc:IssueDate><cbc:IssueTime>09:05:03</cbc:IssueTime>"
        + QStringLiteral("<cbc:InvoiceTypeCode name=\"%1\">%2</cbc:InvoiceTypeCode>").arg(typeName, typeCode)
        + "<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode>";
}

QString references() {
    return "<cac:AdditionalDocumentReference><cbc:ID>ICV</cbc:ID><cbc:UUID>1</cbc:UUID></cac:AdditionalDocumentReference>"
           "<cac:AdditionalDocumentReference><cbc:ID>PIH</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject "
           "mimeCode=\"text/plain\">"
        + ZatcaHashChain::genesisHash()
        + "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference><cac:Signature><cbc:ID>"
          "urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID><cbc:SignatureMethod>urn:oasis:names:specification"
          ":ubl:dsig:enveloped:xades</cbc:SignatureMethod></cac:Signature>";
}

QString seller() {
    return "<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"CRN\">1010010000</cbc:ID>"
           "</cac:PartyIdentification>"
        + addressXml("King Fahd Road")
        + "<cac:PartyTaxScheme><cbc:CompanyID>300000000000003</cbc:CompanyID>" + vatScheme
        + "</cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Kelvaro Test</cbc:RegistrationName>"
          "</cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>";
}

// One 100.00 line at 15 % with 15.00 VAT: the totals and the line.
QString widgetTotalsAndLine() {
    return "<cac:Delivery><cbc:ActualDeliveryDate>2024-03-07</cbc:ActualDeliveryDate></cac:Delivery><cac:TaxTotal>"
        + amountXml("TaxAmount", "15.00") + "<cac:TaxSubtotal>" + amountXml("TaxableAmount", "100.00")
        + amountXml("TaxAmount", "15.00") + "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>" + vatScheme
        + "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal><cac:TaxTotal>" + amountXml("TaxAmount", "15.00")
        + "</cac:TaxTotal><cac:LegalMonetaryTotal>" + amountXml("LineExtensionAmount", "100.00")
        + amountXml("TaxExclusiveAmount", "100.00") + amountXml("TaxInclusiveAmount", "115.00")
        + amountXml("PayableAmount", "115.00")
        + "</cac:LegalMonetaryTotal><cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"PCE\">1"
          "</cbc:InvoicedQuantity>"
        + amountXml("LineExtensionAmount", "100.00") + "<cac:TaxTotal>" + amountXml("TaxAmount", "15.00")
        + amountXml("RoundingAmount", "115.00")
        + "</cac:TaxTotal><cac:Item><cbc:Name>Widget</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>"
          "15</cbc:Percent>"
        + vatScheme + "</cac:ClassifiedTaxCategory></cac:Item><cac:Price>" + amountXml("PriceAmount", "100.00")
        + "</cac:Price></cac:InvoiceLine></Invoice>";
}

TEST(ZatcaUblXmlBuilderTest, StandardInvoiceIsWrittenByteForByte) {
    const QString expected = head("0100000", "388") + references() + seller()
        + "<cac:AccountingCustomerParty><cac:Party>" + addressXml("Tahlia Street")
        + "<cac:PartyTaxScheme><cbc:CompanyID>311111111111113</cbc:CompanyID>" + vatScheme
        + "</cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Buyer Co</cbc:RegistrationName>"
          "</cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>"
        + widgetTotalsAndLine();
    const QString xml = build(standardInvoice());
    EXPECT_EQ(xml, expected);
    expectWellFormed(xml, "standard");
}

TEST(ZatcaUblXmlBuilderTest, AnonymousSimplifiedInvoiceHasAnEmptyBuyerParty) {
    const QString expected = head("0200000", "388") + references()
        + seller().replace("<cac:PartyIdentification><cbc:ID schemeID=\"CRN\">1010010000</cbc:ID></cac:PartyIdentification>", "")
        + "<cac:AccountingCustomerParty><cac:Party/></cac:AccountingCustomerParty>" + widgetTotalsAndLine();
    const QString xml = build(anonymousSimplified());
    EXPECT_EQ(xml, expected);
    expectWellFormed(xml, "simplified");
}

TEST(ZatcaUblXmlBuilderTest, DocumentsOfEveryKindCarryTheirParts) {
    ZatcaInvoiceInput credit = standardInvoice();
    credit.documentType = ZatcaDocumentType::creditNote;
    credit.billingReferenceId = "INV-0";
    credit.adjustmentReason = "Returned goods";
    ZatcaInvoiceInput debit = credit;
    debit.documentType = ZatcaDocumentType::debitNote;
    ZatcaInvoiceInput invoiceWithReference = standardInvoice();
    invoiceWithReference.billingReferenceId = "INV-0";
    invoiceWithReference.adjustmentReason = "ignored";

    ZatcaInvoiceInput mixed = standardInvoice();
    mixed.buyerNationalId = "  1000000001 ";
    mixed.lines = {standardLine("A", 10000, 1500), standardLine("B", 2000, 300, 2.5),
                   zeroLine("Loan fee", 5000, ZatcaVatCategory::exempt, ZatcaExemptionReason::financialServices),
                   zeroLine("Export", 7000, ZatcaVatCategory::zeroRated, ZatcaExemptionReason::exportOfGoods),
                   zeroLine("Pills", 100, ZatcaVatCategory::zeroRated, ZatcaExemptionReason::medicinesAndMedicalEquipment),
                   zeroLine("Donation", 300, ZatcaVatCategory::outOfScope, ZatcaExemptionReason::outOfScope, "Gift"),
                   zeroLine("School", 400, ZatcaVatCategory::zeroRated, ZatcaExemptionReason::privateEducationToCitizen)};
    mixed.lines[1].vatRatePercent = 12.5;
    mixed = withTotals(mixed);

    ZatcaInvoiceInput texts = anonymousSimplified();
    texts.sellerName = QString::fromUtf8("شركة كلفارو & <أبناؤه> ]]> \"q\" 'a'");
    texts.lines = {standardLine(QString::fromUtf8("تمر & حليب <1> ]]> x>y"), 100, 15),
                   standardLine(QString::fromUtf8("Tab\there\x01\x1f gone, C1 \u0085 kept \u0086 ref"), 100, 15)};
    texts = withTotals(texts);

    ZatcaInvoiceInput emptyCrn = standardInvoice();
    emptyCrn.sellerCrn = QString();

    ZatcaInvoiceInput noLines = anonymousSimplified();
    noLines.lines.clear();
    noLines = withTotals(noLines);

    struct Case {
        const char* name;
        ZatcaInvoiceInput input;
        QStringList present;
        QStringList absent;
    };
    const std::vector<Case> cases{
        {"credit note", credit,
         {"<cbc:InvoiceTypeCode name=\"0100000\">381</cbc:InvoiceTypeCode>",
          "<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>INV-0"
          "</cbc:ID></cac:InvoiceDocumentReference></cac:BillingReference><cac:AdditionalDocumentReference>",
          "</cac:Delivery><cac:PaymentMeans><cbc:PaymentMeansCode>10</cbc:PaymentMeansCode><cbc:InstructionNote>Returned "
          "goods</cbc:InstructionNote></cac:PaymentMeans><cac:TaxTotal>"},
         {}},
        {"debit note", debit, {">383</cbc:InvoiceTypeCode>", "<cac:BillingReference>", "<cac:PaymentMeans>"}, {}},
        {"invoice ignores a reference", invoiceWithReference, {">388<"}, {"BillingReference", "PaymentMeans"}},
        {"exempt, zero-rated and out of scope", mixed,
         {"<cac:PartyIdentification><cbc:ID schemeID=\"NAT\">1000000001</cbc:ID></cac:PartyIdentification>",
          "<cbc:TaxAmount currencyID=\"SAR\">18.00</cbc:TaxAmount><cac:TaxSubtotal>"
              + amountXml("TaxableAmount", "100.00") + amountXml("TaxAmount", "15.00")
              + "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>",
          "<cbc:ID>S</cbc:ID><cbc:Percent>12.5</cbc:Percent>",
          amountXml("TaxableAmount", "50.00") + amountXml("TaxAmount", "0.00")
              + "<cac:TaxCategory><cbc:ID>E</cbc:ID><cbc:Percent>0</cbc:Percent><cbc:TaxExemptionReasonCode>VATEX-SA-29"
                "</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReason>Financial services mentioned in Article 29 of the "
                "VAT Regulations</cbc:TaxExemptionReason>"
              + vatScheme,
          "<cbc:TaxExemptionReasonCode>VATEX-SA-32</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReason>Export of goods",
          "<cbc:TaxExemptionReasonCode>VATEX-SA-35</cbc:TaxExemptionReasonCode>",
          "<cbc:ID>O</cbc:ID><cbc:Percent>0</cbc:Percent><cbc:TaxExemptionReasonCode>VATEX-SA-OOS</cbc:TaxExemptionReasonCode>"
          "<cbc:TaxExemptionReason>Gift</cbc:TaxExemptionReason>",
          "<cbc:InvoicedQuantity unitCode=\"PCE\">2.5</cbc:InvoicedQuantity>",
          amountXml("LineExtensionAmount", "248.00") + amountXml("TaxExclusiveAmount", "248.00")
              + amountXml("TaxInclusiveAmount", "266.00"),
          "<cbc:ID>7</cbc:ID>"},
         {}},
        {"Arabic and escaping", texts,
         {QString::fromUtf8("<cbc:RegistrationName>شركة كلفارو &amp; &lt;أبناؤه> ]]&gt; \"q\" 'a'</cbc:RegistrationName>"),
          QString::fromUtf8("<cbc:Name>تمر &amp; حليب &lt;1> ]]&gt; x>y</cbc:Name>"),
          QString::fromUtf8("<cbc:Name>Tab\there gone, C1 \u0085 kept &#x86; ref</cbc:Name>")},
         {"&#x1;", "&#x1F;"}},
        {"empty seller registration number", emptyCrn, {"<cac:AccountingSupplierParty><cac:Party><cac:PostalAddress>"},
         {"schemeID=\"CRN\""}},
        {"no lines", noLines,
         {"<cac:TaxTotal>" + amountXml("TaxAmount", "0.00") + "</cac:TaxTotal><cac:TaxTotal>",
          amountXml("LineExtensionAmount", "0.00")},
         {"InvoiceLine", "TaxSubtotal"}},
    };
    for (const auto& c : cases) {
        const QString xml = build(c.input);
        for (const auto& fragment : c.present) EXPECT_TRUE(xml.contains(fragment)) << c.name << " lacks " << fragment.toStdString();
        for (const auto& fragment : c.absent) EXPECT_FALSE(xml.contains(fragment)) << c.name << " has " << fragment.toStdString();
        expectWellFormed(xml, c.name);
    }
}

TEST(ZatcaUblXmlBuilderTest, RefusesInTheOrderOfTheRules) {
    const auto refusal = [](const ZatcaInvoiceInput& input) -> std::optional<RefusedArgument> {
        try {
            build(input);
        } catch (const RefusedArgument& refused) {
            return refused;
        }
        return std::nullopt;
    };
    struct Case {
        const char* name;
        std::function<void(ZatcaInvoiceInput&)> change;
        RefusalReason reason;
        QString argument;
        QString message;
        QStringList details;
    };
    const auto zero = [](ZatcaVatCategory category, ZatcaExemptionReason reason) {
        return zeroLine("Z", 100, category, reason);
    };
    const std::vector<Case> cases{
        {"blank number before a blank line", [](auto& i) { i.invoiceNumber = "  "; i.lines[0].description = " "; },
         RefusalReason::eInvoiceNeedsNumber, "invoiceNumber", "the invoice has no number", {}},
        {"line without description", [](auto& i) { i.lines << standardLine("\t", 1, 0); },
         RefusalReason::eInvoiceLineNeedsDescription, "description", "line 2 has no description", {"2"}},
        {"credit note without reference", [](auto& i) { i.documentType = ZatcaDocumentType::creditNote; },
         RefusalReason::eInvoiceNoteNeedsInvoice, "billingReferenceId", "a creditNote must name the invoice it adjusts", {}},
        {"debit note without reason",
         [](auto& i) { i.documentType = ZatcaDocumentType::debitNote; i.billingReferenceId = "X"; i.adjustmentReason = " "; },
         RefusalReason::eInvoiceNoteNeedsReason, "adjustmentReason", "a debitNote must give the reason for the adjustment", {}},
        {"standard at zero", [](auto& i) { i.lines[0].vatRatePercent = 0; },
         RefusalReason::eInvoiceLineZeroNeedsReason, "vatRatePercent", "line 1 is at 0% with no reason for it", {"1"}},
        {"standard with a reason", [](auto& i) { i.lines[0].exemptionReason = ZatcaExemptionReason::exportOfGoods; },
         RefusalReason::eInvoiceLineTakesNoReason, "exemptionReason", "line 1 is standard rated and takes no reason", {"1"}},
        {"exempt with a zero-rating reason",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::exempt, ZatcaExemptionReason::exportOfGoods); },
         RefusalReason::eInvoiceLineNeedsReason, "exemptionReason", "line 2 is exempt and needs a reason of that kind", {"2"}},
        {"zero rated without reason",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::zeroRated, ZatcaExemptionReason::exportOfGoods); i.lines[1].exemptionReason.reset(); },
         RefusalReason::eInvoiceLineNeedsReason, "exemptionReason", "line 2 is zeroRated and needs a reason of that kind", {"2"}},
        {"zero rated with one halala of VAT",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::zeroRated, ZatcaExemptionReason::exportOfGoods); i.lines[1].vatMinor = 1; },
         RefusalReason::eInvoiceLineCarriesVat, "vatRatePercent", "line 2 is zeroRated and carries no VAT", {"2"}},
        {"exempt with a rate",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::exempt, ZatcaExemptionReason::realEstate); i.lines[1].vatRatePercent = 5; },
         RefusalReason::eInvoiceLineCarriesVat, "vatRatePercent", "line 2 is exempt and carries no VAT", {"2"}},
        {"out of scope without text",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::outOfScope, ZatcaExemptionReason::outOfScope); i.lines[1].exemptionReasonText = "  "; },
         RefusalReason::eInvoiceLineNeedsReasonText, "exemptionReasonText", "line 2 needs the reason it is out of scope", {"2"}},
        {"healthcare without national id",
         [&](auto& i) { i.lines << zero(ZatcaVatCategory::zeroRated, ZatcaExemptionReason::privateHealthcareToCitizen); i.buyerNationalId = " "; },
         RefusalReason::eInvoiceLineNeedsBuyerId, "buyerNationalId", "line 2 is VATEX-SA-HEA, which needs the buyer's national ID", {"2"}},
    };
    for (const auto& c : cases) {
        ZatcaInvoiceInput input = standardInvoice();
        c.change(input);
        const auto refused = refusal(input);
        ASSERT_TRUE(refused.has_value()) << c.name;
        EXPECT_EQ(refused->reason(), c.reason) << c.name;
        EXPECT_EQ(refused->argumentName(), c.argument) << c.name;
        EXPECT_EQ(QString::fromUtf8(refused->what()), c.message) << c.name;
        EXPECT_EQ(refused->details(), c.details) << c.name;
    }
}

TEST(ZatcaUblXmlBuilderTest, AmountsAndNumbersAreWrittenInTheirOwnForms) {
    EXPECT_EQ(zatcaDecimal(15000), "150.00");
    EXPECT_EQ(zatcaDecimal(5), "0.05");
    EXPECT_EQ(zatcaDecimal(-50), "-0.50");
    EXPECT_EQ(zatcaDecimal(0), "0.00");
    EXPECT_EQ(zatcaDecimal(BigInt("123456789012345678901")), "1234567890123456789.01");
    const std::vector<std::pair<double, const char*>> numbers{
        {1, "1"}, {3.0, "3"}, {15, "15"}, {0, "0"}, {-0.0, "0"}, {12.5, "12.5"}, {2.5, "2.5"}, {12.75, "12.75"},
        {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {1e-7, "1e-7"}, {1e21, "1e+21"}, {-4, "-4"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(ZatcaUblXmlBuilder::numberText(value), text) << value;
}

TEST(ZatcaUblXmlBuilderTest, QrReferenceFollowsTheLastDocumentReference) {
    const QString xml = ZatcaUblXmlBuilder::withQrCode(build(anonymousSimplified()), "QUJD");
    EXPECT_TRUE(xml.contains("</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>"
                             "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cac:Attachment>"
                             "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">QUJD"
                             "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>"
                             "<cac:Signature>"));
    EXPECT_FALSE(xml.contains("UBLExtensions"));
    // Everything else comes out as it was written.
    QString withoutQr = xml;
    withoutQr.remove(QRegularExpression("<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID>.*?</cac:AdditionalDocumentReference>"));
    EXPECT_EQ(withoutQr, build(anonymousSimplified()));
    expectWellFormed(xml, "with QR");
    EXPECT_THROW(ZatcaUblXmlBuilder::withQrCode("<Invoice>", "QUJD"), ZatcaXmlError);
    EXPECT_THROW(ZatcaUblXmlBuilder::withSignature(build(anonymousSimplified()), "<ds:Signature"), ZatcaXmlError);
}

}  // namespace
