// The help centre's topics, English and Arabic side by side. Each Arabic text says what its
// English text says.

#include "features/help/presentation/help_topic_texts.h"

#include <iterator>

namespace {

const HelpTopicSource kTopics[] = {
    {"ledgers",
     "Ledgers",
     "الحسابات",
     "A ledger is a named account that amounts are posted to: a bank account, a customer, a supplier, rent expense or sales income. Every line of a voucher names one ledger, and the ledger's balance is what has been posted to it."
     "\n\n"
     "Each ledger sits in a ledger group, and the group decides its class: asset, liability, equity, income or expense. The class decides the report the ledger appears in and whether a debit raises or lowers its balance."
     "\n\n"
     "When you create a ledger you may give it an opening balance, debit or credit, as of the start of the year. After that the balance is never typed by hand: it is computed from the opening balance and every posted voucher, so it always agrees with the vouchers behind it. The Ledgers screen opens with Ctrl+Alt+L.",
     "الحساب سجلٌّ يحمل اسمًا في دفتر الأستاذ وتُرحَّل إليه المبالغ، مثل: حساب بنكي، أو عميل، أو مورد، أو مصروف الإيجار، أو إيراد المبيعات. كل سطر في المستند يحدد حسابًا واحدًا، ورصيد الحساب هو ما رُحِّل إليه."
     "\n\n"
     "يقع كل حساب في مجموعة حسابات، والمجموعة هي التي تحدد تصنيفه: أصول، أو خصوم، أو حقوق ملكية، أو إيرادات، أو مصروفات. ويحدد التصنيف التقرير الذي يظهر فيه الحساب، وهل يزيد القيد المدين رصيده أم يُنقصه."
     "\n\n"
     "عند إنشاء الحساب يمكنك إعطاؤه رصيدًا افتتاحيًا، مدينًا أو دائنًا، في بداية السنة. بعد ذلك لا يُكتب الرصيد يدويًا أبدًا، بل يُحسب من الرصيد الافتتاحي ومن كل مستند مُرحَّل، فيتفق دائمًا مع المستندات التي يستند إليها. افتح دفتر الأستاذ بالضغط على Ctrl+Alt+L."},
    {"ledgerGroups",
     "Ledger Groups",
     "مجموعات الحسابات",
     "Ledger groups sort ledgers into the five classes of accounting: assets, liabilities, equity, income and expenses. A new company starts with one group for each class, named Assets, Liabilities, Equity, Income and Expenses."
     "\n\n"
     "You can add groups inside other groups, such as Current Assets under Assets or Bank Accounts under Current Assets, as deep as you need. A group inside another always keeps the class of the group it sits in."
     "\n\n"
     "Two flags on a group feed the reports. Mark a group Current when its balances fall due within a year: the current ratio and the quick ratio in Ratio Analysis count only groups marked Current. Mark an asset group Cash or bank when its ledgers hold money: those ledgers appear in the Cash & Bank Summary, in the cash flow warning and in the cash forecast.",
     "تُصنِّف مجموعات الحسابات الحسابات إلى التصنيفات المحاسبية الخمسة: الأصول، والخصوم، وحقوق الملكية، والإيرادات، والمصروفات. تبدأ الشركة الجديدة بمجموعة واحدة لكل تصنيف، باسم الأصول والخصوم وحقوق الملكية والإيرادات والمصروفات."
     "\n\n"
     "يمكنك إضافة مجموعات داخل مجموعات أخرى، مثل الأصول المتداولة تحت الأصول، أو الحسابات البنكية تحت الأصول المتداولة، بالعمق الذي تريده. والمجموعة الفرعية تأخذ دائمًا تصنيف المجموعة التي تقع فيها."
     "\n\n"
     "وفي المجموعة علامتان تغذيان التقارير. ضع علامة متداولة على المجموعة التي تستحق أرصدتها خلال سنة: فالنسبة المتداولة والنسبة السريعة في تحليل النسب لا تحسبان إلا المجموعات المعلَّمة متداولة. وضع علامة نقدية أو بنكية على مجموعة الأصول التي تحتفظ حساباتها بالأموال: فتظهر تلك الحسابات في ملخص النقدية والبنوك، وفي تحذير التدفق النقدي، وفي توقعات التدفق النقدي."},
    {"voucherPayment",
     "Payment Voucher",
     "مستند الدفع",
     "A payment voucher records money leaving the business: paying a supplier, rent, salaries or any expense, from a cash or bank ledger. Press F5 to open one."
     "\n\n"
     "Each line names a ledger with a debit or a credit amount. The lines must sum to zero, debits equal to credits: typically the expense or the supplier is debited and the cash or bank ledger credited. Until they match, the voucher cannot be posted."
     "\n\n"
     "Press Ctrl+Enter to post. If a ledger you need does not exist yet, press Alt+C on the line to create it without leaving the voucher.",
     "يسجّل مستند الدفع خروج المال من المنشأة: سداد مورد، أو إيجار، أو رواتب، أو أي مصروف، من حساب نقدي أو بنكي. اضغط F5 لفتحه."
     "\n\n"
     "كل سطر يحدد حسابًا بمبلغ مدين أو دائن. ويجب أن يكون مجموع السطور صفرًا، أي أن يتساوى المدين والدائن: فعادةً يُجعل المصروف أو المورد مدينًا، والحساب النقدي أو البنكي دائنًا. وما لم يتساويا لا يمكن ترحيل المستند."
     "\n\n"
     "اضغط Ctrl+Enter للترحيل. وإذا لم يكن الحساب الذي تريده موجودًا بعد، فاضغط Alt+C في السطر لإنشائه دون مغادرة المستند."},
    {"voucherReceipt",
     "Receipt Voucher",
     "مستند القبض",
     "A receipt voucher records money coming into the business: a customer paying an invoice, a refund or any other income received in cash or at the bank. Press F6 to open one."
     "\n\n"
     "The cash or bank ledger is debited and the customer or income ledger credited. As on every voucher, the lines must balance, and Ctrl+Enter posts.",
     "يسجّل مستند القبض دخول المال إلى المنشأة: عميل يسدد فاتورة، أو مبلغ مسترد، أو أي دخل آخر يُقبض نقدًا أو في البنك. اضغط F6 لفتحه."
     "\n\n"
     "يُجعل الحساب النقدي أو البنكي مدينًا، وحساب العميل أو الإيراد دائنًا. وكما في كل مستند، يجب أن تتوازن السطور، ويُرحَّل المستند بالضغط على Ctrl+Enter."},
    {"voucherContra",
     "Contra Voucher",
     "مستند التحويل الداخلي",
     "A contra voucher moves money between the business's own cash and bank ledgers: depositing cash at the bank, withdrawing cash, or moving money from one bank account to another. Press F4 to open one."
     "\n\n"
     "Nothing is earned or spent: one cash or bank ledger is debited and another credited by the same amount, so the total of cash and bank stays the same.",
     "يحوّل مستند التحويل الداخلي المال بين الحسابات النقدية والبنكية الخاصة بالمنشأة: إيداع النقد في البنك، أو سحب النقد، أو تحويل المال من حساب بنكي إلى آخر. اضغط F4 لفتحه."
     "\n\n"
     "لا يُكسب شيء ولا يُنفق شيء: يُجعل حساب نقدي أو بنكي مدينًا وآخر دائنًا بالمبلغ نفسه، فيبقى مجموع النقدية والبنوك كما هو."},
    {"voucherJournal",
     "Journal Voucher",
     "مستند اليومية",
     "A journal voucher is the catch-all voucher for entries that are neither payments, receipts, sales nor purchases: adjustments, accruals, corrections, transfers between ledgers and opening entries. Press F7 to open one."
     "\n\n"
     "Any ledger may be debited or credited, and as always the debits must equal the credits before Ctrl+Enter posts it. A posted voucher is not edited: to correct one, reverse it and post the right entry.",
     "مستند اليومية هو المستند الشامل للقيود التي ليست دفعًا ولا قبضًا ولا مبيعات ولا مشتريات: التسويات، والمستحقات، والتصحيحات، والتحويل بين الحسابات، والقيود الافتتاحية. اضغط F7 لفتحه."
     "\n\n"
     "يمكن أن يكون أي حساب مدينًا أو دائنًا، ويجب كالعادة أن يتساوى المدين والدائن قبل أن يُرحِّله Ctrl+Enter. والمستند المُرحَّل لا يُعدَّل: لتصحيحه اعكسه ثم رحِّل القيد الصحيح."},
    {"voucherSales",
     "Sales Voucher",
     "مستند المبيعات",
     "A sales voucher records a sale to a customer, for cash or on credit. Press F8 to open one. Besides the ledger lines (the customer or cash debited, sales income and output VAT credited) it can carry stock lines: the item, the location, the quantity and the rate, which take the goods out of stock."
     "\n\n"
     "When the customer would go over their credit limit, or their payment score is below 50, posting stops with a credit warning. You can still post with Post anyway; the override is written to the audit trail and appears in the manual override log."
     "\n\n"
     "If a stock line asks for more than the location holds on the voucher's date, the voucher is refused with the quantity needed and the quantity available. Enter the purchase first, or, if your business really sells goods before their purchase is entered, turn on Allow selling before stock is entered in Company Settings.",
     "يسجّل مستند المبيعات بيعًا لعميل، نقدًا أو بالأجل. اضغط F8 لفتحه. وإلى جانب سطور الحسابات (العميل أو النقدية مدينًا، وإيراد المبيعات وضريبة المخرجات دائنين) يمكن أن يحمل سطور مخزون: الصنف، والموقع، والكمية، والسعر، فتُخرج البضاعة من المخزون."
     "\n\n"
     "إذا كان العميل سيتجاوز حدّه الائتماني، أو كانت درجة سداده أقل من 50، يتوقف الترحيل بتحذير ائتماني. ويمكنك مع ذلك الترحيل بالزر «ترحيل على أي حال»؛ ويُسجَّل هذا التجاوز في سجل التدقيق ويظهر في سجل التجاوزات اليدوية."
     "\n\n"
     "إذا طلب سطر مخزون كمية أكبر مما في الموقع في تاريخ المستند، يُرفض المستند مع بيان الكمية المطلوبة والكمية المتوفرة. أدخل الشراء أولًا، أو إن كانت منشأتك تبيع فعلًا قبل إدخال شراء البضاعة، ففعّل السماح بالبيع قبل إدخال المخزون من إعدادات الشركة."},
    {"voucherPurchase",
     "Purchase Voucher",
     "مستند المشتريات",
     "A purchase voucher records goods or services bought from a supplier. Press F9 to open one. Stock lines bring the goods into a location at their purchase rate."
     "\n\n"
     "The cost of stock is counted once: goods bought on stock lines go to stock and become cost of goods sold only when they are sold, so do not also debit them to an expense ledger."
     "\n\n"
     "The voucher number of a purchase is the supplier's own invoice number. If the same supplier's invoice seems to have been entered before, posting stops with a duplicate invoice warning; check it before you post anyway.",
     "يسجّل مستند المشتريات البضائع أو الخدمات التي تشتريها من مورد. اضغط F9 لفتحه. وتُدخل سطور المخزون البضاعة إلى موقع بسعر شرائها."
     "\n\n"
     "تُحتسب تكلفة المخزون مرة واحدة: البضاعة التي تشتريها في سطور المخزون تذهب إلى المخزون، ولا تصبح تكلفة بضاعة مباعة إلا عند بيعها، فلا تجعلها مدينة أيضًا على حساب مصروف."
     "\n\n"
     "رقم مستند المشتريات هو رقم فاتورة المورد نفسه. وإذا بدا أن فاتورة المورد نفسه قد أُدخلت من قبل، يتوقف الترحيل بتحذير فاتورة مكررة؛ فتحقق منها قبل أن ترحّل على أي حال."},
    {"creditNote",
     "Credit Note",
     "إشعار دائن",
     "A credit note reduces what a customer owes: goods returned by the customer, a discount given after the sale, or an overcharge corrected. Press Ctrl+F8 to open one."
     "\n\n"
     "Returned goods come back on stock lines, into stock at the cost they left at, so the stock value and the cost of goods sold are put back as they were.",
     "يخفّض الإشعار الدائن ما على العميل: بضاعة أعادها العميل، أو خصم مُنح بعد البيع، أو تصحيح لمبلغ زائد. اضغط Ctrl+F8 لفتحه."
     "\n\n"
     "تعود البضاعة المرتجعة في سطور المخزون، فتدخل المخزون بالتكلفة التي خرجت بها، فتعود قيمة المخزون وتكلفة البضاعة المباعة كما كانتا."},
    {"debitNote",
     "Debit Note",
     "إشعار مدين",
     "A debit note reduces what you owe a supplier: goods you send back, or an overcharge the supplier agrees to take off. Press Ctrl+F9 to open one."
     "\n\n"
     "Goods sent back leave stock on stock lines at the rate you bought them at.",
     "يخفّض الإشعار المدين ما عليك للمورد: بضاعة تعيدها إليه، أو مبلغ زائد يوافق المورد على خصمه. اضغط Ctrl+F9 لفتحه."
     "\n\n"
     "تخرج البضاعة المعادة من المخزون في سطور المخزون بسعر شرائها."},
    {"stockItems",
     "Stock Items",
     "أصناف المخزون",
     "A stock item is anything you buy, make or sell and count: each has a name, one unit and a costing method. Open the stock items with Ctrl+Alt+I."
     "\n\n"
     "The costing method decides the cost of what is sold. FIFO takes the oldest purchases first; weighted average spreads the cost evenly over everything on hand. Neither is stored: the cost and the value of stock are computed afresh from the stock movements whenever a report needs them."
     "\n\n"
     "An item may have a reorder level; the stock items screen lists the items at or below it. The low stock alert on the dashboard works apart from it: it looks at how fast the item has gone out over the last 90 days.",
     "صنف المخزون هو كل ما تشتريه أو تصنعه أو تبيعه وتعدّه: لكل صنف اسم، ووحدة واحدة، وطريقة تكلفة. افتح أصناف المخزون بالضغط على Ctrl+Alt+I."
     "\n\n"
     "تحدد طريقة التكلفة تكلفة ما يُباع. فطريقة الوارد أولًا صادر أولًا تأخذ أقدم المشتريات أولًا، وطريقة المتوسط المرجح توزع التكلفة بالتساوي على كل ما في المخزون. ولا تُخزَّن أيٌّ منهما: بل تُحسب تكلفة المخزون وقيمته من جديد من حركات المخزون كلما عرضها تقرير."
     "\n\n"
     "يمكن أن يكون للصنف حد لإعادة الطلب؛ وتعرض شاشة أصناف المخزون الأصناف التي بلغته أو نزلت دونه. أما تنبيه انخفاض المخزون في لوحة التحكم فيعمل مستقلًا عنه: إذ ينظر إلى سرعة خروج الصنف خلال آخر 90 يومًا."},
    {"units",
     "Units",
     "الوحدات",
     "A unit is simply the measure a stock item is counted in, like pieces, kilograms, or boxes. You set up units before you can create a stock item, since every item needs exactly one unit attached to it.",
     "الوحدة هي ببساطة المقياس الذي يُحسب به صنف المخزون، مثل قطعة أو كيلوغرام أو صندوق. تُنشئ الوحدات قبل أن تتمكن من إنشاء صنف مخزون، لأن كل صنف يحتاج إلى وحدة واحدة مرتبطة به بالضبط."},
    {"godowns",
     "Godowns (Storage Locations)",
     "المخازن (مواقع التخزين)",
     "A godown is a place where stock is kept: a warehouse, a shop, a van. Quantities are kept per location, so you always know where goods are."
     "\n\n"
     "Locations can sit inside other locations, such as shelves inside a warehouse. Each stock line of a voucher names the location the goods come into or go out of, and a sale can only take what that location holds.",
     "المخزن هو مكان يُحفظ فيه المخزون: مستودع، أو متجر، أو شاحنة. وتُحفظ الكميات لكل موقع على حدة، فتعرف دائمًا أين توجد البضاعة."
     "\n\n"
     "يمكن أن تقع المواقع داخل مواقع أخرى، مثل الرفوف داخل المستودع. وكل سطر مخزون في المستند يحدد الموقع الذي تدخل إليه البضاعة أو تخرج منه، ولا يأخذ البيع إلا ما يحتويه ذلك الموقع."},
    {"stockTransfer",
     "Stock Transfer",
     "تحويل المخزون",
     "A stock transfer moves a quantity of an item from one location to another. The total quantity and value of the item do not change, only where it is."
     "\n\n"
     "A transfer of more than the source location holds is refused, with the quantity available there, and nothing is moved.",
     "ينقل تحويل المخزون كمية من صنف من موقع إلى آخر. ولا تتغير الكمية الإجمالية للصنف ولا قيمته، بل مكانه فقط."
     "\n\n"
     "يُرفض تحويل كمية أكبر مما يحتويه الموقع المصدر، مع بيان الكمية المتوفرة فيه، ولا يُنقل شيء."},
    {"currencies",
     "Currencies",
     "العملات",
     "Every company has one base currency, chosen when the company is created; the books and the reports are kept in it. You can add other currencies for customers, suppliers or bank accounts that deal in them, and give a ledger its own currency."
     "\n\n"
     "Open currencies and exchange rates with Ctrl+Alt+E.",
     "لكل شركة عملة أساسية واحدة تُختار عند إنشاء الشركة، وتُمسك بها الدفاتر والتقارير. ويمكنك إضافة عملات أخرى للعملاء أو الموردين أو الحسابات البنكية التي تتعامل بها، وإعطاء الحساب عملته الخاصة."
     "\n\n"
     "افتح العملات وأسعار الصرف بالضغط على Ctrl+Alt+E."},
    {"exchangeRates",
     "Exchange Rates",
     "أسعار الصرف",
     "An exchange rate says how much of the base currency one unit of another currency is worth on a date. When a voucher line is in another currency, the rate for the voucher's date is fixed on the line when it is posted."
     "\n\n"
     "A rate entered later does not change vouchers already posted, so the books keep the amounts as they were on the day.",
     "يبيّن سعر الصرف كم تساوي وحدة واحدة من عملة أخرى بالعملة الأساسية في تاريخ معيّن. وعندما يكون سطر المستند بعملة أخرى، يُثبَّت على السطر سعر تاريخ المستند عند ترحيله."
     "\n\n"
     "ولا يغيّر السعر المُدخل لاحقًا المستندات المُرحَّلة من قبل، فتحتفظ الدفاتر بالمبالغ كما كانت في يومها."},
    {"trialBalance",
     "Trial Balance",
     "ميزان المراجعة",
     "The trial balance lists every ledger that has a balance, in a debit or a credit column, with the totals of both columns at the foot. Because every voucher balances, the two totals are always equal."
     "\n\n"
     "It is computed afresh from the posted vouchers each time it is shown, so it is never out of date.",
     "يعرض ميزان المراجعة كل حساب له رصيد، في عمود المدين أو عمود الدائن، مع مجموع العمودين في أسفله. ولأن كل مستند متوازن، يتساوى المجموعان دائمًا."
     "\n\n"
     "ويُحسب من جديد من المستندات المُرحَّلة في كل مرة يُعرض فيها، فلا يكون قديمًا أبدًا."},
    {"profitAndLoss",
     "Profit & Loss",
     "الأرباح والخسائر",
     "The profit and loss account sets income against expenses for the period and shows the profit or the loss."
     "\n\n"
     "The cost of goods sold is not typed in: it comes from the stock valuation, the cost of the items that left stock on sales, by each item's costing method.",
     "يقابل حساب الأرباح والخسائر الإيرادات بالمصروفات عن الفترة، ويبيّن الربح أو الخسارة."
     "\n\n"
     "ولا تُكتب تكلفة البضاعة المباعة يدويًا: بل تأتي من تقييم المخزون، وهي تكلفة الأصناف التي خرجت من المخزون في المبيعات، بحسب طريقة تكلفة كل صنف."},
    {"balanceSheet",
     "Balance Sheet",
     "الميزانية العمومية",
     "The balance sheet shows what the business owns, its assets, against what it owes, its liabilities, and the owners' equity, with the profit earned so far this year. The two sides are equal."
     "\n\n"
     "The value of stock on hand is included among the assets, taken from the stock valuation.",
     "تعرض الميزانية العمومية ما تملكه المنشأة، أي أصولها، مقابل ما عليها، أي خصومها، وحقوق الملاك، مع الربح المحقق حتى الآن هذه السنة. ويتساوى الجانبان."
     "\n\n"
     "وتدخل قيمة المخزون المتوفر ضمن الأصول، مأخوذة من تقييم المخزون."},
    {"dayBook",
     "Day Book",
     "دفتر اليومية",
     "The day book lists every posted voucher in date order: number, type, date, narration and amount. Open a voucher from it to see its detail: its lines, attachments and audit history, and to reverse it.",
     "يعرض دفتر اليومية كل مستند مُرحَّل بترتيب التاريخ: الرقم، والنوع، والتاريخ، والبيان، والمبلغ. افتح مستندًا منه لترى تفاصيله: سطوره، ومرفقاته، وسجل تدقيقه، ولعكسه."},
    {"dashboard",
     "Dashboard",
     "لوحة التحكم",
     "The dashboard shows the state of the books at a glance and a list of findings: cash that may run short, unusual amounts, stock running low, possible duplicates and overdue customers. Open it with Ctrl+Alt+D."
     "\n\n"
     "Every finding is computed on this computer from your own books, nothing is sent anywhere, and each one says why it was raised.",
     "تعرض لوحة التحكم حال الدفاتر في لمحة، وقائمة بالملاحظات: نقد قد ينقص، ومبالغ غير معتادة، ومخزون يقترب من النفاد، وتكرارات محتملة، وعملاء متأخرون في السداد. افتحها بالضغط على Ctrl+Alt+D."
     "\n\n"
     "كل ملاحظة تُحسب على هذا الجهاز من دفاترك أنت، ولا يُرسل شيء إلى أي مكان، وكل واحدة تذكر سبب ظهورها."},
    {"reportHub",
     "Report Hub",
     "مركز التقارير",
     "Press Ctrl+Alt+R to open the report hub. At the top are four quick reports: the trial balance, the profit and loss account, the balance sheet and the day book."
     "\n\n"
     "Below them every report is grouped by purpose: the financial statements; receivables and payables; operations, such as stock, cost centres, cash and bank, and ratios; and the statutory reports, such as the VAT return. Type in the search field to narrow the list, and press Esc to go back from a report to the hub.",
     "اضغط Ctrl+Alt+R لفتح مركز التقارير. في أعلاه أربعة تقارير سريعة: ميزان المراجعة، وحساب الأرباح والخسائر، والميزانية العمومية، ودفتر اليومية."
     "\n\n"
     "وتحتها تُجمَع التقارير كلها بحسب الغرض: القوائم المالية؛ والذمم المدينة والدائنة؛ والعمليات، مثل المخزون ومراكز التكلفة والنقدية والبنوك والنسب؛ والتقارير النظامية، مثل إقرار ضريبة القيمة المضافة. اكتب في حقل البحث لتضييق القائمة، واضغط Esc للعودة من التقرير إلى المركز."},
    {"cashFlowWarning",
     "Cash Flow Warning",
     "تحذير التدفق النقدي",
     "The cash flow warning looks at your cash and bank ledgers over the last 90 days. From the money that came in and went out in that time it projects the balance forward, and warns you when the cash and bank balance would go below zero within the next 30 days at that pace."
     "\n\n"
     "It is an early signal to collect, delay a payment or arrange funds, not a certainty.",
     "ينظر تحذير التدفق النقدي إلى حساباتك النقدية والبنكية خلال آخر 90 يومًا. ومن المال الداخل والخارج في تلك المدة يُسقط الرصيد على الأيام القادمة، وينبّهك إذا كان رصيد النقدية والبنوك سينزل تحت الصفر خلال الثلاثين يومًا القادمة بهذا المعدل."
     "\n\n"
     "وهو إشارة مبكرة للتحصيل أو تأجيل دفعة أو تدبير التمويل، وليس أمرًا مؤكدًا."},
    {"unusualAmountAlert",
     "Unusual Amount Alert",
     "تنبيه مبلغ غير معتاد",
     "The unusual amount alert looks at the entries of the last week. For each ledger it takes the usual size of its entries and how much they usually vary, and flags an entry that lies more than three times that variation above the ledger's average."
     "\n\n"
     "A large amount can be perfectly right, such as an annual rent; the alert only asks you to look at it once.",
     "ينظر تنبيه المبلغ غير المعتاد إلى قيود الأسبوع الأخير. ولكل حساب يأخذ الحجم المعتاد لقيوده ومقدار تفاوتها المعتاد، ويُنبّه على القيد الذي يزيد على متوسط الحساب بأكثر من ثلاثة أضعاف ذلك التفاوت."
     "\n\n"
     "قد يكون المبلغ الكبير صحيحًا تمامًا، مثل إيجار سنوي؛ والتنبيه يطلب منك فقط أن تنظر إليه مرة."},
    {"stockRunningLow",
     "Stock Running Low Alert",
     "تحذير قرب نفاد المخزون",
     "This alert takes how much of each item went out over the last 90 days, and warns you about the items that would run out within 14 days if they keep going out at that rate. Reorder them before they do.",
     "يأخذ هذا التحذير الكمية التي خرجت من كل صنف خلال آخر 90 يومًا، وينبّهك إلى الأصناف التي ستنفد خلال 14 يومًا إذا استمر خروجها بهذا المعدل. أعد طلبها قبل أن تنفد."},
    {"possibleDuplicate",
     "Possible Duplicate Alert",
     "تنبيه تكرار محتمل",
     "This alert shows when the same amount was posted to the same ledger twice within 48 hours. It is often a voucher entered twice by mistake; if both are genuine, there is nothing to do. A duplicate posted by mistake is corrected by reversing one of the two vouchers.",
     "يظهر هذا التنبيه عندما يُرحَّل المبلغ نفسه إلى الحساب نفسه مرتين خلال 48 ساعة. وكثيرًا ما يكون مستندًا أُدخل مرتين خطأً؛ فإن كان الاثنان صحيحين فلا شيء عليك. ويُصحَّح التكرار الخاطئ بعكس أحد المستندين."},
    {"overdueCollections",
     "Overdue Collections Reminder",
     "تذكير تحصيلات متأخرة",
     "This reminder lists customers who owe you money and have had no activity on their account for more than 45 days, at most five at a time, largest first. From each one you can draft a polite payment reminder to send to the customer.",
     "يعرض هذا التذكير العملاء الذين عليهم مبالغ لك ولم تكن على حساباتهم أي حركة لأكثر من 45 يومًا، بحد أقصى خمسة في كل مرة، الأكبر أولًا. ومن كل واحد منهم يمكنك إعداد مسودة تذكير مهذب بالسداد لإرسالها إلى العميل."},
    {"manualOverrideLog",
     "Manual Override Log",
     "سجل التجاوزات اليدوية",
     "The manual override log lists the recent times someone chose to go past a warning, such as posting a sale over a customer's credit limit or a purchase flagged as a possible duplicate invoice, and the approval requests that were rejected. Each entry comes from the audit trail, with who did it and when.",
     "يعرض سجل التجاوزات اليدوية المرات الأخيرة التي اختار فيها أحدهم تجاوز تحذير، مثل ترحيل بيع يتجاوز الحد الائتماني للعميل أو مشتريات نُبّه إلى أنها فاتورة مكررة محتملة، وطلبات الموافقة التي رُفضت. وكل قيد فيه مأخوذ من سجل التدقيق، مع من قام به ومتى."},
    {"commandCentre",
     "Financial Command Centre",
     "مركز القيادة المالي",
     "Press Ctrl+Alt+Shift+I to open the financial command centre. Under Today it shows six figures: cash and bank, what customers owe, how much of that is overdue, what you owe suppliers, how much of that is overdue, and the net profit so far. Each card says how it was calculated, from which records, and how far the figure can be relied on."
     "\n\n"
     "Under Needs attention, managers and owners see the expense ledgers whose spending this month, or last month, departs from their own history.",
     "اضغط Ctrl+Alt+Shift+I لفتح مركز القيادة المالي. تحت عنوان اليوم يعرض ستة أرقام: النقدية والبنوك، وما على العملاء، والمتأخر منه، وما عليك للموردين، والمتأخر منه، وصافي الربح حتى الآن. وكل بطاقة تبيّن كيف حُسب الرقم، ومن أي سجلات، ومدى الاعتماد عليه."
     "\n\n"
     "وتحت عنوان يحتاج انتباهًا يرى المدير والمالك حسابات المصروفات التي خرج إنفاقها هذا الشهر أو الشهر الماضي عن نمطها المعتاد."},
    {"collections",
     "Collections Intelligence",
     "ذكاء التحصيل",
     "Press Ctrl+Alt+Shift+O to open collections. It ranks customers by how urgently they should be chased, from 0 to 100, weighing the overdue amount, the age of the oldest open bill, how the customer has paid before and how much of their credit limit is used."
     "\n\n"
     "Each customer's card shows the outstanding balance, the overdue part, the oldest bill, the payment score, the credit limit and its use, and the open bills behind the figures. Accountants, managers and owners can open it.",
     "اضغط Ctrl+Alt+Shift+O لفتح التحصيل. يرتب العملاء بحسب إلحاح متابعتهم، من 0 إلى 100، مع مراعاة المبلغ المتأخر، وعمر أقدم فاتورة مفتوحة، وسلوك العميل في السداد من قبل، ونسبة ما استُخدم من حده الائتماني."
     "\n\n"
     "وتعرض بطاقة كل عميل الرصيد المستحق، والجزء المتأخر، وأقدم فاتورة، ودرجة السداد، والحد الائتماني ونسبة استخدامه، والفواتير المفتوحة التي وراء الأرقام. ويمكن للمحاسب والمدير والمالك فتحها."},
    {"supplierIntelligence",
     "Supplier Intelligence",
     "ذكاء الموردين",
     "Press Ctrl+Alt+Shift+U to open supplier intelligence. It follows the price you paid for each stock item across your suppliers and over time, from the purchase vouchers, and points out price rises and cheaper suppliers for the same item. Accountants, managers and owners can open it.",
     "اضغط Ctrl+Alt+Shift+U لفتح ذكاء الموردين. يتتبع السعر الذي دفعته لكل صنف مخزون لدى مورديك وعبر الزمن، من مستندات المشتريات، ويشير إلى ارتفاعات الأسعار وإلى الموردين الأرخص للصنف نفسه. ويمكن للمحاسب والمدير والمالك فتحه."},
    {"cashForecast",
     "Cash Flow Forecast",
     "توقعات التدفق النقدي",
     "Press Ctrl+Alt+Shift+F to open the cash flow forecast. Starting from today's cash and bank balance, it projects the next 90 days from what customers owe and when they usually pay, what you owe suppliers and your regular spending."
     "\n\n"
     "Scenarios let you ask what if: a customer pays late, sales fall, or a large payment is made, and see how the lowest point of cash moves. Accountants, managers and owners can open it.",
     "اضغط Ctrl+Alt+Shift+F لفتح توقعات التدفق النقدي. انطلاقًا من رصيد النقدية والبنوك اليوم، يُسقط الأيام التسعين القادمة مما على العملاء وموعد سدادهم المعتاد، وما عليك للموردين، وإنفاقك المنتظم."
     "\n\n"
     "وتتيح لك السيناريوهات أن تسأل ماذا لو: تأخر عميل في السداد، أو انخفضت المبيعات، أو دُفعت دفعة كبيرة، وأن ترى كيف تتحرك أدنى نقطة يبلغها النقد. ويمكن للمحاسب والمدير والمالك فتحها."},
    {"marginIntelligence",
     "Margin Intelligence",
     "ذكاء هوامش الربح",
     "Press Ctrl+Alt+Shift+M to open margin intelligence. For the period from 1 January to today it shows revenue, the cost of what was sold and the gross margin, for the company as a whole, per item and per customer, and points out where margin is leaking: items sold below cost or at thinner margins than before. Accountants, managers and owners can open it.",
     "اضغط Ctrl+Alt+Shift+M لفتح ذكاء هوامش الربح. للفترة من 1 يناير حتى اليوم يعرض الإيرادات، وتكلفة ما بيع، وهامش الربح الإجمالي، للشركة كلها ولكل صنف ولكل عميل، ويشير إلى مواضع تسرّب الهامش: أصناف بيعت بأقل من تكلفتها أو بهوامش أضعف من قبل. ويمكن للمحاسب والمدير والمالك فتحه."},
    {"continuousAudit",
     "Continuous Audit",
     "التدقيق المستمر",
     "Press Ctrl+Alt+Shift+G to open the continuous audit. It reviews the posted vouchers of the year for patterns that deserve a second look: vouchers split to stay just under an approval limit, large journals in round figures, entries posted long after their date, postings at night or at the weekend, runs of credit notes to one party, and the same payment made twice."
     "\n\n"
     "Every pattern can have an innocent explanation, so each finding carries a risk grade and the vouchers concerned, never a verdict. Only managers and owners can open it.",
     "اضغط Ctrl+Alt+Shift+G لفتح التدقيق المستمر. يراجع المستندات المُرحَّلة في السنة بحثًا عن أنماط تستحق نظرة ثانية: مستندات مجزأة لتبقى تحت حد الموافقة بقليل، وقيود يومية كبيرة بأرقام مقرَّبة، وقيود رُحِّلت بعد تاريخها بمدة طويلة، وترحيل في الليل أو في عطلة نهاية الأسبوع، وإشعارات دائنة متتالية لجهة واحدة، والدفعة نفسها مرتين."
     "\n\n"
     "لكل نمط تفسير بريء محتمل، لذلك تحمل كل ملاحظة درجة خطورة والمستندات المعنية، ولا تحمل حكمًا أبدًا. ولا يفتحه إلا المدير والمالك."},
    {"pulse",
     "Kelvaro Pulse",
     "نبض كلفارو",
     "Press Ctrl+Alt+Shift+P to open Kelvaro Pulse, a financial health score out of 100. A score of 70 or more is healthy, 40 to 69 calls for attention, and below 40 is a warning."
     "\n\n"
     "The score is a weighted average of parts such as liquidity, profitability, the health of receivables and payables, expense control, bank reconciliation, stock and how much depends on a few customers. A part that cannot be measured is left out with its weight, and the screen says why; the same books always give the same score.",
     "اضغط Ctrl+Alt+Shift+P لفتح نبض كلفارو، وهو درجة للصحة المالية من 100. الدرجة 70 فأكثر سليمة، ومن 40 إلى 69 تستدعي الانتباه، وما دون 40 تحذير."
     "\n\n"
     "والدرجة متوسط مرجح لأجزاء مثل السيولة، والربحية، وسلامة الذمم المدينة والدائنة، وضبط المصروفات، والتسوية البنكية، والمخزون، ومدى الاعتماد على عدد قليل من العملاء. والجزء الذي لا يمكن قياسه يُستبعد مع وزنه، وتذكر الشاشة السبب؛ والدفاتر نفسها تعطي الدرجة نفسها دائمًا."},
    {"approvalThresholds",
     "Approval Thresholds",
     "حدود الموافقة",
     "An approval threshold holds back vouchers of one type from a set amount upwards until they are approved. For each voucher type you set the minimum amount and how many approvals it needs, one after another; it cannot ask for more approvals than there are active managers and owners."
     "\n\n"
     "A voucher at or over the threshold is not posted when you press Ctrl+Enter: it is held as an approval request, and you are told how many approvals it needs. Open approvals with Ctrl+Alt+N.",
     "يحجز حد الموافقة مستندات نوع معيّن من مبلغ محدد فما فوق حتى تتم الموافقة عليها. ولكل نوع مستند تحدد الحد الأدنى للمبلغ وعدد الموافقات المطلوبة، واحدة بعد أخرى؛ ولا يجوز أن يطلب موافقات أكثر من عدد المديرين والملاك المفعّلين."
     "\n\n"
     "والمستند الذي يبلغ الحد أو يتجاوزه لا يُرحَّل عند الضغط على Ctrl+Enter: بل يُحجز طلبَ موافقة، ويُخبرك البرنامج بعدد الموافقات التي تلزمه. افتح الموافقات بالضغط على Ctrl+Alt+N."},
    {"reviewingApproval",
     "Reviewing an Approval Request",
     "مراجعة طلب موافقة",
     "Held vouchers wait in approvals (Ctrl+Alt+N), oldest first. Only a manager or an owner can approve, and nobody can approve a voucher they submitted themselves."
     "\n\n"
     "Each approval moves the request to the next level; the last approval posts the voucher in the name of the person who entered it. A rejection ends the request and nothing is posted. If the posting is refused at that moment, for example for a stock shortfall, the request stays as it was.",
     "تنتظر المستندات المحجوزة في الموافقات (Ctrl+Alt+N)، الأقدم أولًا. ولا يوافق إلا المدير أو المالك، ولا يستطيع أحد الموافقة على مستند قدّمه بنفسه."
     "\n\n"
     "كل موافقة تنقل الطلب إلى المستوى التالي؛ والموافقة الأخيرة تُرحِّل المستند باسم من أدخله. والرفض يُنهي الطلب ولا يُرحَّل شيء. وإذا رُفض الترحيل في تلك اللحظة، مثلًا لنقص في المخزون، يبقى الطلب كما كان."},
    {"commandPalette",
     "Command Palette",
     "لوحة الأوامر",
     "Pressing Ctrl+K from anywhere opens the command palette, where you can type to jump straight to any screen or action in the app by name, without needing to remember exactly where it lives in the menu.",
     "الضغط على Ctrl+K من أي مكان يفتح لوحة الأوامر، حيث يمكنك الكتابة للانتقال مباشرة إلى أي شاشة أو إجراء في التطبيق باسمه، دون الحاجة لتذكّر مكانه بالضبط في القوائم."},
    {"naturalLanguageSearch",
     "Natural Language Search",
     "البحث باللغة الطبيعية",
     "The command palette also understands short requests about vouchers, in English or Arabic. Type \"payments over 500\" or \"pending sales\" to list the matching posted vouchers or those waiting for approval, newest first."
     "\n\n"
     "Type a request such as \"new payment for office rent\" to open a new voucher of that type with the purpose filled in as its narration.",
     "تفهم لوحة الأوامر أيضًا طلبات قصيرة عن المستندات، بالعربية أو الإنجليزية. اكتب «دفع أكثر من 500» أو «مبيعات قيد الانتظار» لعرض المستندات المُرحَّلة المطابقة أو المستندات التي تنتظر الموافقة، الأحدث أولًا."
     "\n\n"
     "واكتب طلبًا مثل «إنشاء دفع من أجل إيجار المكتب» لفتح مستند جديد من ذلك النوع مع كتابة الغرض في بيانه."},
    {"yearEnd",
     "Year-End Closing",
     "إقفال السنة المالية",
     "Press Ctrl+Alt+F to close the fiscal year; only managers and owners can. Closing creates a new company file for the next year and carries into it the masters, the closing balances of the balance sheet ledgers, the profit of the year into equity, the stock on hand with its cost, the open bills, the unreconciled bank items and the open orders. The closed year stays as its own file and opens read-only."
     "\n\n"
     "The year closes only when it is clean: no draft vouchers, no approval requests pending, ledger balances that agree with their vouchers, books that balance, no stock sold below zero, and no e-invoices left unsent. A close either completes or leaves everything as it was.",
     "اضغط Ctrl+Alt+F لإقفال السنة المالية؛ ولا يقفلها إلا المدير والمالك. يُنشئ الإقفال ملف شركة جديدًا للسنة التالية، وينقل إليه البيانات الرئيسية، والأرصدة الختامية لحسابات الميزانية، وربح السنة إلى حقوق الملكية، والمخزون المتوفر بتكلفته، والفواتير المفتوحة، وبنود البنك غير المطابقة، والأوامر المفتوحة. وتبقى السنة المقفلة ملفًا مستقلًا يُفتح للقراءة فقط."
     "\n\n"
     "ولا تُقفل السنة إلا وهي سليمة: لا مستندات مسودة، ولا طلبات موافقة معلقة، وأرصدة حسابات تتفق مع مستنداتها، ودفاتر متوازنة، ولا مخزون بيع تحت الصفر، ولا فواتير إلكترونية لم تُرسل. فإما أن يكتمل الإقفال، وإما أن يبقى كل شيء كما كان."},
    {"backup",
     "Backup",
     "النسخ الاحتياطي",
     "Press Ctrl+Alt+B to open backups. Create Backup Now copies the open company's file of the current fiscal year into the Kelvaro Backups folder in your Documents folder, named with the company and the date and time, and the screen lists the backups already there."
     "\n\n"
     "A copy on the same computer does not help if the computer fails, is lost or is stolen, so copy that folder somewhere else as well, such as an external drive or another computer."
     "\n\n"
     "Attachments live inside the company file, so they are in the backup. The e-invoicing signing keys and certificates are kept apart on this computer and are not, so on a new computer the company has to be onboarded with the tax authority again."
     "\n\n"
     "Only a manager or an owner can make a backup, and each backup is written to the audit trail. A closed year's file is backed up from the list of fiscal years.",
     "اضغط Ctrl+Alt+B لفتح النسخ الاحتياطي. يَنسخ زر «إنشاء نسخة احتياطية الآن» ملف الشركة المفتوحة للسنة المالية الحالية إلى المجلد Kelvaro Backups داخل مجلد المستندات، باسم يتضمن الشركة والتاريخ والوقت، وتعرض الشاشة النسخ الموجودة هناك."
     "\n\n"
     "النسخة الموجودة على الجهاز نفسه لا تنفع إذا تعطل الجهاز أو فُقد أو سُرق، فانسخ ذلك المجلد إلى مكان آخر أيضًا، مثل قرص خارجي أو جهاز آخر."
     "\n\n"
     "المرفقات محفوظة داخل ملف الشركة، فهي ضمن النسخة. أما مفاتيح التوقيع وشهادات الفوترة الإلكترونية فتُحفظ منفصلة على هذا الجهاز ولا تدخل في النسخة، لذلك يجب ربط الشركة بهيئة الزكاة والضريبة والجمارك من جديد على أي جهاز جديد."
     "\n\n"
     "لا يُنشئ النسخة الاحتياطية إلا المدير أو المالك، وتُسجَّل كل نسخة في سجل التدقيق. أما ملف السنة المقفلة فيُنسخ احتياطيًا من قائمة السنوات المالية."},
    {"restore",
     "Restore",
     "الاستعادة",
     "A restore replaces the open company's current fiscal year with a backup and reopens it. It does not add a second company and merges nothing, so whatever was posted after the backup was taken is gone."
     "\n\n"
     "Before anything is touched, the file must prove to be a sound company file, and not one made by a newer version of the program; otherwise nothing is restored."
     "\n\n"
     "A copy of the books as they were goes into the same backups folder under a name with before-restore in it, so a restore can be undone by restoring that copy. Only a manager or an owner can restore.",
     "تستبدل الاستعادة السنة المالية الحالية للشركة المفتوحة بنسخة احتياطية ثم تعيد فتحها. ولا تضيف شركة ثانية ولا تدمج شيئًا، فكل ما رُحِّل بعد أخذ النسخة يضيع."
     "\n\n"
     "وقبل المساس بأي شيء، يجب أن يثبت أن الملف ملف شركة سليم، وليس ملفًا أنشأه إصدار أحدث من البرنامج؛ وإلا فلا يُستعاد شيء."
     "\n\n"
     "وتُحفظ نسخة من الدفاتر كما كانت في مجلد النسخ نفسه باسم يتضمن before-restore، فيمكن التراجع عن الاستعادة باستعادة تلك النسخة. ولا يستعيد إلا المدير أو المالك."},
    {"zatca",
     "e-Invoicing (ZATCA)",
     "الفوترة الإلكترونية (زاتكا)",
     "Phase two of e-invoicing in Saudi Arabia asks every tax invoice to be issued as a signed electronic document and shared with the Zakat, Tax and Customs Authority. Press Ctrl+Alt+T to open e-invoicing."
     "\n\n"
     "First the company is onboarded: the program makes a signing key on this computer, obtains a certificate from the authority with a one-time code from its portal, and keeps both on this computer. Then posted sales vouchers and credit notes become e-invoices, each signed, carrying a QR code and chained to the one before it."
     "\n\n"
     "Simplified invoices, to consumers, are reported to the authority; standard invoices, to businesses, are cleared by the authority before they count. Only managers and owners can onboard the company; accountants, managers and owners can issue and send e-invoices.",
     "تتطلب المرحلة الثانية من الفوترة الإلكترونية في المملكة العربية السعودية إصدار كل فاتورة ضريبية مستندًا إلكترونيًا موقّعًا ومشاركته مع هيئة الزكاة والضريبة والجمارك. اضغط Ctrl+Alt+T لفتح الفوترة الإلكترونية."
     "\n\n"
     "أولًا تُربط الشركة بالهيئة: يُنشئ البرنامج مفتاح توقيع على هذا الجهاز، ويحصل على شهادة من الهيئة برمز لمرة واحدة من بوابتها، ويحفظهما على هذا الجهاز. ثم تصبح مستندات المبيعات والإشعارات الدائنة المُرحَّلة فواتير إلكترونية، كل منها موقّعة، وتحمل رمز الاستجابة السريعة، ومتسلسلة مع التي قبلها."
     "\n\n"
     "تُبلَّغ الهيئة بالفواتير المبسطة الصادرة للمستهلكين؛ أما الفواتير القياسية الصادرة للمنشآت فتعتمدها الهيئة قبل أن تُعتدّ بها. ولا يربط الشركة إلا المدير والمالك؛ ويمكن للمحاسب والمدير والمالك إصدار الفواتير الإلكترونية وإرسالها."},
    {"hrPayroll",
     "HR & Payroll",
     "الموارد البشرية والرواتب",
     "Press Ctrl+Alt+P to open HR and payroll; only managers and owners can. It keeps the employee register: pay, allowances, the GOSI category and, for sales staff, a commission rate on their sales."
     "\n\n"
     "A payroll run for a month computes each employee's pay with the GOSI contributions and commission, days counted for anyone who joined or left during the month, and posts the whole run as one journal voucher. From a run you can print payslips and write the bank wages file for WPS.",
     "اضغط Ctrl+Alt+P لفتح الموارد البشرية والرواتب؛ ولا يفتحها إلا المدير والمالك. تحفظ سجل الموظفين: الأجر، والبدلات، وفئة التأمينات الاجتماعية، ونسبة عمولة على المبيعات لموظفي المبيعات."
     "\n\n"
     "ويحسب مسير الرواتب لشهر أجر كل موظف مع اشتراكات التأمينات الاجتماعية والعمولة، مع احتساب الأيام لمن التحق أو ترك خلال الشهر، ويُرحِّل المسير كله مستند يومية واحدًا. ومن المسير يمكنك طباعة قسائم الرواتب وإعداد ملف الأجور للبنك وفق نظام حماية الأجور."},
    {"eosb",
     "End-of-Service Benefit (EOSB)",
     "مكافأة نهاية الخدمة",
     "Saudi labour law gives an employee an end-of-service award when the employment ends. The program estimates, for each employee as of today, what would be owed: half a month's wage for each of the first five years of service, and a full month's wage for each year after that, with part years counted by days. The wage is the basic salary with the housing and other allowances."
     "\n\n"
     "An employee who resigns receives less: nothing before two years of service, a third of the award from two to five years, two thirds from five to ten years, and the full award from ten years on. The liability can be accrued in the books with a journal that posts only the change since the last accrual.",
     "يمنح نظام العمل السعودي الموظف مكافأة نهاية خدمة عند انتهاء العلاقة التعاقدية. ويُقدِّر البرنامج لكل موظف، حتى تاريخ اليوم، ما سيستحق له: أجر نصف شهر عن كل سنة من السنوات الخمس الأولى، وأجر شهر كامل عن كل سنة بعدها، مع احتساب أجزاء السنة بالأيام. والأجر هو الراتب الأساسي مع بدل السكن والبدلات الأخرى."
     "\n\n"
     "ويستحق الموظف المستقيل أقل من ذلك: لا شيء قبل سنتين من الخدمة، وثلث المكافأة من سنتين إلى خمس سنوات، وثلثاها من خمس إلى عشر سنوات، والمكافأة كاملة من عشر سنوات فأكثر. ويمكن إثبات الالتزام في الدفاتر بقيد يومية لا يُرحِّل إلا التغير منذ آخر إثبات."},
    {"switchCompany",
     "Switch Company",
     "تبديل الشركة",
     "Press Ctrl+Alt+O to leave the open company and go back to the company picker, where you can open another company or create a new one. The picker remembers the company you left and puts it first. Opening a company again asks for a PIN.",
     "اضغط Ctrl+Alt+O لمغادرة الشركة المفتوحة والعودة إلى قائمة الشركات، حيث يمكنك فتح شركة أخرى أو إنشاء شركة جديدة. وتتذكر القائمة الشركة التي غادرتها وتضعها أولًا. وعند فتح شركة مرة أخرى يُطلب الرقم السري."},
    {"switchUser",
     "Switch User",
     "تبديل المستخدم",
     "Press Ctrl+Alt+U to sign out and go back to the operator picker of the same company, so that someone else can sign in at this computer. Whoever signs in next needs their own PIN again.",
     "اضغط Ctrl+Alt+U لتسجيل الخروج والعودة إلى قائمة المشغّلين في الشركة نفسها، ليتمكن شخص آخر من تسجيل الدخول على هذا الجهاز. ومن يسجّل الدخول بعدها يحتاج إلى رقمه السري مرة أخرى."},
    {"manageOperators",
     "Manage Operators",
     "إدارة المشغّلين",
     "Press Ctrl+Alt+M to manage the people who use the books; only owners can. Here an owner adds operators, changes their roles, deactivates and reactivates them, and resets a forgotten PIN."
     "\n\n"
     "There are four roles. A viewer can read the books and reports but change nothing. An accountant can also post vouchers and keep the masters: ledgers, stock items, currencies and cost centres. A manager can also run payroll, change company settings, set approval thresholds, approve vouchers, back up and restore, and close the year. An owner can do everything, including managing operators.",
     "اضغط Ctrl+Alt+M لإدارة الأشخاص الذين يستخدمون الدفاتر؛ ولا يفعل ذلك إلا المالك. وهنا يضيف المالك المشغّلين، ويغيّر أدوارهم، ويوقفهم ويعيد تفعيلهم، ويعيد تعيين الرقم السري المنسي."
     "\n\n"
     "وهناك أربعة أدوار. المطّلع يقرأ الدفاتر والتقارير ولا يغيّر شيئًا. والمحاسب يستطيع أيضًا ترحيل المستندات وإدارة البيانات الرئيسية: الحسابات، وأصناف المخزون، والعملات، ومراكز التكلفة. والمدير يستطيع أيضًا تشغيل الرواتب، وتغيير إعدادات الشركة، وتحديد حدود الموافقة، والموافقة على المستندات، والنسخ الاحتياطي والاستعادة، وإقفال السنة. والمالك يستطيع كل شيء، بما في ذلك إدارة المشغّلين."},
    {"voucherNumbers",
     "Voucher Numbers and Dates",
     "أرقام المستندات وتواريخها",
     "A new voucher proposes the next number of its type, and you may change it. A number can be used only once within a voucher type. A purchase carries the supplier's own invoice number instead, so the same number may appear on purchases from different suppliers."
     "\n\n"
     "Numbers beginning with REV- are kept for reversals, which the program numbers itself; a voucher typed with such a number is refused."
     "\n\n"
     "The date of a voucher must fall inside the open fiscal year; a date outside it is refused with the year's first and last day.",
     "يقترح المستند الجديد الرقم التالي لنوعه، ويمكنك تغييره. ولا يُستخدم الرقم إلا مرة واحدة داخل نوع المستند الواحد. أما مستند المشتريات فيحمل رقم فاتورة المورد نفسه، فقد يتكرر الرقم نفسه في مشتريات من موردين مختلفين."
     "\n\n"
     "والأرقام التي تبدأ بـ REV- محجوزة لقيود العكس التي يرقّمها البرنامج بنفسه؛ ويُرفض المستند الذي يُكتب بمثل هذا الرقم."
     "\n\n"
     "ويجب أن يقع تاريخ المستند داخل السنة المالية المفتوحة؛ والتاريخ الخارج عنها يُرفض مع بيان أول يوم في السنة وآخر يوم فيها."},
    {"updates",
     "Updates",
     "التحديثات",
     "The program never looks for updates on its own. Only when you press Check for updates at the top of this help centre does it ask the maker's web site for the number of the latest version, and it sends nothing about your company or your books."
     "\n\n"
     "When a newer version exists, Open download page opens the download page in your browser. Make a backup before you install it.",
     "لا يبحث البرنامج عن التحديثات من تلقاء نفسه أبدًا. فقط عندما تضغط «التحقق من التحديثات» في أعلى مركز المساعدة هذا يسأل موقع الشركة المطوِّرة عن رقم أحدث إصدار، ولا يُرسل أي شيء عن شركتك أو دفاترك."
     "\n\n"
     "وعند وجود إصدار أحدث، يفتح زر «فتح صفحة التنزيل» صفحة التنزيل في متصفحك. أنشئ نسخة احتياطية قبل تثبيته."},
    {"keyboardShortcuts",
     "Keyboard Shortcuts",
     "اختصارات لوحة المفاتيح",
     "Vouchers: F4\u00A0contra, F5\u00A0payment, F6\u00A0receipt, F7\u00A0journal, F8\u00A0sales, F9\u00A0purchase, Ctrl+F8\u00A0credit\u00A0note, Ctrl+F9\u00A0debit\u00A0note, Ctrl+Alt+G\u00A0sales\u00A0order, Ctrl+Alt+J\u00A0purchase\u00A0order, Ctrl+Alt+Shift+D\u00A0delivery\u00A0note, Ctrl+Alt+Shift+N\u00A0receipt\u00A0note."
     "\n\n"
     "Screens with Ctrl+Alt and a letter: Ctrl+Alt+L\u00A0ledgers, Ctrl+Alt+I\u00A0stock\u00A0items, Ctrl+Alt+E\u00A0currencies\u00A0and\u00A0exchange\u00A0rates, Ctrl+Alt+R\u00A0report\u00A0hub, Ctrl+Alt+D\u00A0dashboard, Ctrl+Alt+T\u00A0e-\u2060invoicing, Ctrl+Alt+N\u00A0approvals, Ctrl+Alt+K\u00A0bank\u00A0reconciliation, Ctrl+Alt+F\u00A0year-\u2060end\u00A0closing, Ctrl+Alt+B\u00A0backup\u00A0and\u00A0restore, Ctrl+Alt+S\u00A0company\u00A0settings, Ctrl+Alt+H\u00A0data\u00A0integrity\u00A0audit, Ctrl+Alt+M\u00A0manage\u00A0operators, Ctrl+Alt+P\u00A0HR\u00A0and\u00A0payroll, Ctrl+Alt+O\u00A0switch\u00A0company, Ctrl+Alt+U\u00A0switch\u00A0user."
     "\n\n"
     "Screens with Ctrl+Alt+Shift and a letter: Ctrl+Alt+Shift+B\u00A0budgets, Ctrl+Alt+Shift+A\u00A0fixed\u00A0assets, Ctrl+Alt+Shift+C\u00A0cost\u00A0centres, Ctrl+Alt+Shift+R\u00A0recurring\u00A0vouchers, Ctrl+Alt+Shift+I\u00A0financial\u00A0command\u00A0centre, Ctrl+Alt+Shift+O\u00A0collections\u00A0intelligence, Ctrl+Alt+Shift+U\u00A0supplier\u00A0intelligence, Ctrl+Alt+Shift+F\u00A0cash\u00A0flow\u00A0forecast, Ctrl+Alt+Shift+M\u00A0margin\u00A0intelligence, Ctrl+Alt+Shift+G\u00A0continuous\u00A0audit, Ctrl+Alt+Shift+P\u00A0Kelvaro\u00A0Pulse."
     "\n\n"
     "Inside a voucher: Ctrl+Enter\u00A0posts, and Alt+C\u00A0creates a missing ledger. In a voucher's detail, Ctrl+Shift+H\u00A0shows its audit history."
     "\n\n"
     "Anywhere: F1\u00A0help, Ctrl+K\u00A0or Alt+G\u00A0the command palette. Tabs: Ctrl+Tab\u00A0or Ctrl+PgDown\u00A0the next tab, Ctrl+Shift+Tab\u00A0or Ctrl+PgUp\u00A0the previous one, and Ctrl+W\u00A0or Alt+W\u00A0or Ctrl+Shift+X\u00A0closes the current tab."
     "\n\n"
     "Outside a text field, type g then t within a moment to switch between light and dark, and g then l to switch between English and Arabic. A key whose screen your role may not open does nothing.",
     "المستندات: F4\u00A0التحويل\u00A0الداخلي، F5\u00A0الدفع، F6\u00A0القبض، F7\u00A0اليومية، F8\u00A0المبيعات، F9\u00A0المشتريات، Ctrl+F8\u00A0الإشعار\u00A0الدائن، Ctrl+F9\u00A0الإشعار\u00A0المدين، Ctrl+Alt+G\u00A0أمر\u00A0البيع، Ctrl+Alt+J\u00A0أمر\u00A0الشراء، Ctrl+Alt+Shift+D\u00A0إذن\u00A0التسليم، Ctrl+Alt+Shift+N\u00A0إذن\u00A0الاستلام."
     "\n\n"
     "الشاشات بالضغط على Ctrl+Alt مع حرف: Ctrl+Alt+L\u00A0دفتر\u00A0الأستاذ، Ctrl+Alt+I\u00A0أصناف\u00A0المخزون، Ctrl+Alt+E\u00A0العملات\u00A0وأسعار\u00A0الصرف، Ctrl+Alt+R\u00A0مركز\u00A0التقارير، Ctrl+Alt+D\u00A0لوحة\u00A0التحكم، Ctrl+Alt+T\u00A0الفوترة\u00A0الإلكترونية، Ctrl+Alt+N\u00A0الموافقات، Ctrl+Alt+K\u00A0مطابقة\u00A0البنك، Ctrl+Alt+F\u00A0إقفال\u00A0السنة\u00A0المالية، Ctrl+Alt+B\u00A0النسخ\u00A0الاحتياطي\u00A0والاستعادة، Ctrl+Alt+S\u00A0إعدادات\u00A0الشركة، Ctrl+Alt+H\u00A0تدقيق\u00A0سلامة\u00A0البيانات، Ctrl+Alt+M\u00A0إدارة\u00A0المشغّلين، Ctrl+Alt+P\u00A0الموارد\u00A0البشرية\u00A0والرواتب، Ctrl+Alt+O\u00A0تبديل\u00A0الشركة، Ctrl+Alt+U\u00A0تبديل\u00A0المستخدم."
     "\n\n"
     "الشاشات بالضغط على Ctrl+Alt+Shift مع حرف: Ctrl+Alt+Shift+B\u00A0الميزانيات، Ctrl+Alt+Shift+A\u00A0الأصول\u00A0الثابتة، Ctrl+Alt+Shift+C\u00A0مراكز\u00A0التكلفة، Ctrl+Alt+Shift+R\u00A0المستندات\u00A0المتكررة، Ctrl+Alt+Shift+I\u00A0مركز\u00A0القيادة\u00A0المالي، Ctrl+Alt+Shift+O\u00A0ذكاء\u00A0التحصيل، Ctrl+Alt+Shift+U\u00A0ذكاء\u00A0الموردين، Ctrl+Alt+Shift+F\u00A0توقعات\u00A0التدفق\u00A0النقدي، Ctrl+Alt+Shift+M\u00A0ذكاء\u00A0هوامش\u00A0الربح، Ctrl+Alt+Shift+G\u00A0التدقيق\u00A0المستمر، Ctrl+Alt+Shift+P\u00A0نبض\u00A0كلفارو."
     "\n\n"
     "داخل المستند: Ctrl+Enter\u00A0للترحيل، وAlt+C\u00A0لإنشاء حساب غير موجود. وفي تفاصيل المستند يعرض Ctrl+Shift+H\u00A0سجل تدقيقه."
     "\n\n"
     "في أي مكان: F1\u00A0المساعدة، وCtrl+K\u00A0أو Alt+G\u00A0لوحة الأوامر. التبويبات: Ctrl+Tab\u00A0أو Ctrl+PgDown\u00A0للتبويب التالي، وCtrl+Shift+Tab\u00A0أو Ctrl+PgUp\u00A0للسابق، وCtrl+W\u00A0أو Alt+W\u00A0أو Ctrl+Shift+X\u00A0لإغلاق التبويب الحالي."
     "\n\n"
     "خارج حقول الكتابة، اكتب g ثم t خلال لحظة للتبديل بين المظهر الفاتح والداكن، وg ثم l للتبديل بين العربية والإنجليزية. والمفتاح الذي لا يسمح دورك بفتح شاشته لا يفعل شيئًا."},
    {"languageAndTheme",
     "Language and Theme",
     "اللغة والمظهر",
     "The program speaks English and Arabic; in Arabic the whole window is laid out from right to left. To switch, type g then l outside a text field, or choose Toggle English/Arabic in the command palette."
     "\n\n"
     "There is a light and a dark theme. Type g then t, or choose Toggle Light/Dark Theme in the command palette. Both choices are remembered for the next time you start the program.",
     "يعمل البرنامج بالعربية والإنجليزية؛ وفي العربية تُعرض النافذة كلها من اليمين إلى اليسار. للتبديل اكتب g ثم l خارج حقول الكتابة، أو اختر «تبديل الإنجليزية/العربية» من لوحة الأوامر."
     "\n\n"
     "وهناك مظهر فاتح ومظهر داكن. اكتب g ثم t، أو اختر «تبديل المظهر الفاتح/الداكن» من لوحة الأوامر. ويُحفظ الاختياران للمرة التالية التي تشغّل فيها البرنامج."},
    {"billWiseTracking",
     "Bill-by-Bill Tracking",
     "التتبع فاتورة بفاتورة",
     "Tick Maintain bill-by-bill on a customer or supplier ledger, and each sale or purchase line on it opens a bill under its own reference, with a due date. Later receipts and payments are set against those bills, in full or in part, so you always know which invoices are still open and how old they are."
     "\n\n"
     "An amount not set against a bill stays on account. More cannot be set against a bill than it has open.",
     "فعّل خيار التتبع فاتورة بفاتورة في حساب العميل أو المورد، فيفتح كل سطر بيع أو شراء عليه فاتورةً بمرجعها الخاص وتاريخ استحقاقها. ثم تُخصم المقبوضات والمدفوعات اللاحقة من تلك الفواتير، كليًا أو جزئيًا، فتعرف دائمًا أي الفواتير ما زالت مفتوحة وكم عمرها."
     "\n\n"
     "والمبلغ الذي لا يُخصم من فاتورة يبقى على الحساب. ولا يجوز أن يُخصم من الفاتورة أكثر من المفتوح منها."},
    {"partyDetails",
     "Party Details",
     "بيانات الجهة",
     "A customer or supplier ledger can carry the party's details: the VAT registration number, the commercial registration number, the address, a credit limit and a credit period in days."
     "\n\n"
     "The VAT number and the address are printed on tax invoices and required for standard e-invoices. The credit limit drives the credit warning on sales, and the credit period sets the due date of new bills.",
     "يمكن أن يحمل حساب العميل أو المورد بيانات الجهة: الرقم الضريبي، ورقم السجل التجاري، والعنوان، والحد الائتماني، ومدة الائتمان بالأيام."
     "\n\n"
     "ويُطبع الرقم الضريبي والعنوان على الفواتير الضريبية، وهما مطلوبان في الفواتير الإلكترونية القياسية. ويُطلق الحد الائتماني التحذير الائتماني في المبيعات، وتحدد مدة الائتمان تاريخ استحقاق الفواتير الجديدة."},
    {"automaticTax",
     "Automatic Tax on Vouchers",
     "الضريبة التلقائية على المستندات",
     "An income or expense ledger can carry a tax rate, a tax ledger and a VAT treatment, such as standard rated, zero rated, exempt or out of scope."
     "\n\n"
     "When you use that ledger on a sales or purchase voucher or a note, its line offers Add tax with the ledger's rate: it adds the VAT line on the tax ledger for you, and Recalculate tax brings it up to date after you change the amount. The line's VAT treatment decides whether tax applies and where the amount falls on the VAT return.",
     "يمكن أن يحمل حساب الإيرادات أو المصروفات نسبة ضريبة، وحساب ضريبة، ومعاملة ضريبة القيمة المضافة، مثل الخاضع للنسبة الأساسية، أو الخاضع للنسبة الصفرية، أو المعفى، أو الخارج عن النطاق."
     "\n\n"
     "وعندما تستخدم ذلك الحساب في مستند مبيعات أو مشتريات أو في إشعار، يعرض سطره زر «إضافة ضريبة» بنسبة الحساب: فيضيف سطر الضريبة على حساب الضريبة نيابةً عنك، ويحدّثه زر «إعادة احتساب الضريبة» بعد أن تغيّر المبلغ. وتحدد المعاملة الضريبية للسطر هل تنطبق الضريبة، وموضع المبلغ في إقرار ضريبة القيمة المضافة."},
    {"outstandingReport",
     "Outstanding Receivables / Payables",
     "الذمم المدينة والدائنة المستحقة",
     "This report lists the open bills of customers and suppliers, each with its open amount, due date and age, and sorts them into age buckets: not yet due, 0 to 30 days, 31 to 60, 61 to 90 and over 90 days. Receivables and payables are shown apart.",
     "يعرض هذا التقرير الفواتير المفتوحة للعملاء والموردين، كل منها بمبلغها المفتوح وتاريخ استحقاقها وعمرها، ويصنفها في فئات عمرية: لم تستحق بعد، ومن 0 إلى 30 يومًا، ومن 31 إلى 60، ومن 61 إلى 90، وأكثر من 90 يومًا. وتُعرض الذمم المدينة والدائنة منفصلتين."},
    {"companyLogin",
     "Opening a Company and Logging In",
     "فتح شركة وتسجيل الدخول",
     "The program starts with the company picker: choose a company to open the file of its latest fiscal year that is not closed, or create a new company with its name, base currency and first fiscal year."
     "\n\n"
     "In a new company, the first operator you create becomes its owner. After that, everyone signs in by choosing their name and typing their PIN."
     "\n\n"
     "After five wrong PINs in a row, sign-in is locked for one minute; each further wrong PIN doubles the wait, up to fifteen minutes. An owner can reset a forgotten PIN.",
     "يبدأ البرنامج بقائمة الشركات: اختر شركة لفتح ملف آخر سنة مالية غير مقفلة لها، أو أنشئ شركة جديدة باسمها وعملتها الأساسية وسنتها المالية الأولى."
     "\n\n"
     "وفي الشركة الجديدة يصبح أول مشغّل تُنشئه مالكًا لها. وبعد ذلك يسجّل كل شخص دخوله باختيار اسمه وكتابة رقمه السري."
     "\n\n"
     "بعد خمسة أرقام سرية خاطئة متتالية يُقفل تسجيل الدخول دقيقة واحدة؛ وكل رقم خاطئ بعدها يضاعف مدة الانتظار، حتى خمس عشرة دقيقة. ويستطيع المالك إعادة تعيين الرقم السري المنسي."},
    {"companySettings",
     "Company Settings",
     "إعدادات الشركة",
     "Press Ctrl+Alt+S to open company settings; only managers and owners can change them. Here you keep the company's legal name, address, VAT and commercial registration numbers, phone, email and bank details, which are printed on invoices, and the details the bank wages file needs.",
     "اضغط Ctrl+Alt+S لفتح إعدادات الشركة؛ ولا يغيّرها إلا المدير والمالك. وهنا تحفظ الاسم النظامي للشركة، وعنوانها، ورقمها الضريبي، ورقم سجلها التجاري، وهاتفها، وبريدها الإلكتروني، وبياناتها البنكية، وهي تُطبع على الفواتير، إلى جانب البيانات التي يلزمها ملف الأجور للبنك."},
    {"printInvoice",
     "Printing an Invoice",
     "طباعة الفاتورة",
     "Open a posted sales voucher from the day book or a register and choose Print Invoice or Export Invoice. The invoice is laid out on an A4 page with every label in English and Arabic, with the company's details from Company Settings, the customer's details, the lines, the VAT and the totals.",
     "افتح مستند مبيعات مُرحَّلًا من دفتر اليومية أو من أحد السجلات واختر «طباعة الفاتورة» أو «تصدير الفاتورة». وتُنسَّق الفاتورة على صفحة بمقاس A4 وكل عناوينها بالعربية والإنجليزية، مع بيانات الشركة من إعدادات الشركة، وبيانات العميل، والسطور، والضريبة، والإجماليات."},
    {"salesPurchaseRegister",
     "Sales / Purchase Register",
     "سجل المبيعات / المشتريات",
     "The register lists one row per posted sales or purchase voucher in the period: date, number, party, the taxable amount, the tax and the total, with the totals at the foot. It is a quick way to check the period's sales and purchases against the VAT return.",
     "يعرض السجل صفًا واحدًا لكل مستند مبيعات أو مشتريات مُرحَّل في الفترة: التاريخ، والرقم، والجهة، والمبلغ الخاضع للضريبة، والضريبة، والإجمالي، مع المجاميع في أسفله. وهو طريقة سريعة لمطابقة مبيعات الفترة ومشترياتها مع إقرار ضريبة القيمة المضافة."},
    {"vatReturn",
     "VAT Return",
     "إقرار ضريبة القيمة المضافة",
     "The VAT return is computed from the posted vouchers of a month or a quarter, in the layout of the authority's return: the sales boxes (standard rated, zero rated, exports, exempt) and the purchase boxes (standard rated, imports, reverse charge, zero rated, exempt), each with the amount, the adjustments and the VAT, then the totals."
     "\n\n"
     "You type the corrections from previous periods and the credit carried forward, and the return shows the net VAT due or claimed. Vouchers that cannot be placed on the return are listed with the reason. The program does not file the return for you.",
     "يُحسب إقرار ضريبة القيمة المضافة من المستندات المُرحَّلة لشهر أو لربع سنة، بترتيب إقرار الهيئة: خانات المبيعات (الخاضعة للنسبة الأساسية، والخاضعة للنسبة الصفرية، والصادرات، والمعفاة) وخانات المشتريات (الخاضعة للنسبة الأساسية، والواردات، والاحتساب العكسي، والخاضعة للنسبة الصفرية، والمعفاة)، كل منها بالمبلغ والتعديلات والضريبة، ثم الإجماليات."
     "\n\n"
     "وتكتب أنت التصحيحات من الفترات السابقة والرصيد الدائن المُرحَّل، فيعرض الإقرار صافي الضريبة المستحقة أو المطالب باستردادها. وتُعرض المستندات التي لا يمكن وضعها في الإقرار مع السبب. ولا يقدّم البرنامج الإقرار نيابةً عنك."},
    {"stockSummary",
     "Stock Summary",
     "ملخص المخزون",
     "The stock summary shows each item's quantity on hand, its average cost and its value, with the total value of stock. It is computed afresh from the stock movements each time it is shown, by each item's costing method.",
     "يعرض ملخص المخزون الكمية المتوفرة من كل صنف، ومتوسط تكلفته، وقيمته، مع القيمة الإجمالية للمخزون. ويُحسب من جديد من حركات المخزون في كل مرة يُعرض فيها، بحسب طريقة تكلفة كل صنف."},
    {"stockAgeing",
     "Stock Ageing",
     "أعمار المخزون",
     "Stock ageing shows how long the stock on hand has been waiting. For items costed by FIFO, each purchase still on hand is placed by its age into a band: 0 to 30 days, 31 to 60, 61 to 90 and over 90 days. Old stock ties up cash and may need a price cut. Items costed by weighted average do not appear, since their purchases are not kept apart.",
     "تبيّن أعمار المخزون المدة التي ظل فيها المخزون المتوفر ينتظر. وللأصناف المُقيَّمة بطريقة الوارد أولًا صادر أولًا، توضع كل دفعة شراء ما زالت في المخزون في فئة بحسب عمرها: من 0 إلى 30 يومًا، ومن 31 إلى 60، ومن 61 إلى 90، وأكثر من 90 يومًا. والمخزون القديم يحبس النقد وقد يحتاج إلى تخفيض سعره. ولا تظهر الأصناف المُقيَّمة بالمتوسط المرجح، لأن دفعات شرائها لا تُحفظ منفصلة."},
    {"cashBankSummary",
     "Cash & Bank Summary",
     "ملخص النقدية والبنوك",
     "The cash and bank summary shows, for every cash or bank ledger, the opening balance, the money in, the money out and the closing balance for the period. The ledgers shown are those in groups marked Cash or bank.",
     "يعرض ملخص النقدية والبنوك لكل حساب نقدي أو بنكي الرصيد الافتتاحي، والمال الداخل، والمال الخارج، والرصيد الختامي للفترة. والحسابات المعروضة هي حسابات المجموعات المعلَّمة نقدية أو بنكية."},
    {"ratioAnalysis",
     "Ratio Analysis",
     "تحليل النسب",
     "Ratio analysis shows six ratios: the current ratio, the quick ratio, debt to equity, the gross profit margin, the net profit margin and the return on equity."
     "\n\n"
     "The current ratio and the quick ratio compare current assets with current liabilities, so they need at least one asset group and one liability group marked Current. Until then they cannot be calculated.",
     "يعرض تحليل النسب ست نسب: النسبة المتداولة، والنسبة السريعة، ونسبة الدين إلى حقوق الملكية، وهامش الربح الإجمالي، وهامش صافي الربح، والعائد على حقوق الملكية."
     "\n\n"
     "وتقارن النسبة المتداولة والنسبة السريعة الأصول المتداولة بالخصوم المتداولة، لذلك تحتاجان إلى مجموعة أصول واحدة على الأقل ومجموعة خصوم واحدة على الأقل معلَّمتين متداولة. وإلى أن يتم ذلك لا يمكن حسابهما."},
    {"dataIntegrityAudit",
     "Data Integrity Audit",
     "تدقيق سلامة البيانات",
     "Press Ctrl+Alt+H to run the data integrity audit. It first checks the whole company file for damage. Then it recomputes the stored figures from the records behind them and checks that the trial balance balances, that every ledger's balance agrees with its vouchers, that every voucher's lines sum to zero, that stock quantities agree with the stock movements and none is below zero, that no voucher number is used twice, that every bill allocation points to a voucher and a bill that exist, and that the audit trail's chain is unbroken. Last, it compares the posted vouchers with the audit trail: every posted voucher must have its posting recorded there with the same number and total, and every voucher recorded as posted must still be posted."
     "\n\n"
     "Two kinds of finding can be fixed from the screen: a ledger balance that disagrees with its vouchers, and a stock quantity that disagrees with its movements. The fix writes the recomputed figure and is recorded in the audit trail; the other findings are explained for you to look into.",
     "اضغط Ctrl+Alt+H لتشغيل تدقيق سلامة البيانات. يفحص أولاً ملف الشركة كله بحثاً عن تلف. ثم يعيد حساب الأرقام المحفوظة من السجلات التي بُنيت عليها ويتحقق من أن ميزان المراجعة متوازن، وأن رصيد كل حساب يتفق مع مستنداته، وأن مجموع سطور كل مستند صفر، وأن كميات المخزون تتفق مع حركاته ولا تنزل تحت الصفر، وأن رقم المستند لم يُستخدم مرتين، وأن كل تخصيص لفاتورة يشير إلى مستند وفاتورة موجودين، وأن سلسلة سجل التدقيق غير منقطعة. وأخيراً يقارن المستندات المرحّلة بسجل التدقيق: لكل مستند مرحّل قيد ترحيل فيه بالرقم والمجموع نفسيهما، وكل مستند مسجَّل فيه مرحّلاً ما زال مرحّلاً."
     "\n\n"
     "ونوعان من الملاحظات يمكن إصلاحهما من الشاشة: رصيد حساب لا يتفق مع مستنداته، وكمية مخزون لا تتفق مع حركاتها. ويكتب الإصلاح الرقم المُعاد حسابه ويُسجَّل في سجل التدقيق؛ أما بقية الملاحظات فتُشرح لك لتتحقق منها."},
    {"bankReconciliation",
     "Bank Reconciliation",
     "مطابقة كشف الحساب البنكي",
     "Press Ctrl+Alt+K to reconcile a bank account. Choose the bank ledger and read the bank's statement, a spreadsheet or a delimited text file; the program works out which columns hold the date, the description and the amounts."
     "\n\n"
     "It then matches the statement lines with the posted vouchers on that ledger in four fixed passes, from the surest to the loosest: the same reference and amount, the same amount on nearly the same day, one line paid by several vouchers, and several lines paying one voucher. You accept, flag or undo each match, or accept them all. Your decisions are remembered across runs and carried into the next year. A line with no voucher can be posted on the spot as a quick receipt or payment.",
     "اضغط Ctrl+Alt+K لمطابقة حساب بنكي. اختر الحساب البنكي واقرأ كشف البنك، جدول بيانات أو ملفًا نصيًا مفصولًا؛ فيستنتج البرنامج الأعمدة التي تحمل التاريخ والوصف والمبالغ."
     "\n\n"
     "ثم يطابق سطور الكشف مع المستندات المُرحَّلة على ذلك الحساب في أربع مراحل ثابتة، من الأوثق إلى الأوسع: المرجع نفسه والمبلغ نفسه، ثم المبلغ نفسه في يوم قريب، ثم سطر واحد سددته عدة مستندات، ثم عدة سطور تسدد مستندًا واحدًا. وتقبل كل مطابقة أو تعلّمها أو تتراجع عنها، أو تقبلها كلها. وتُحفظ قراراتك بين مرة وأخرى وتنتقل إلى السنة التالية. والسطر الذي لا مستند له يمكن ترحيله فورًا قبضًا أو دفعًا سريعًا."},
    {"salesOrder",
     "Sales Order",
     "أمر البيع",
     "Press Ctrl+Alt+G to enter a sales order: a customer's order you have accepted, with the items, quantities and rates. An order moves neither ledgers nor stock; it is a record of what is to be delivered and invoiced, and it stays open until it is fulfilled.",
     "اضغط Ctrl+Alt+G لإدخال أمر بيع: طلب عميل قبلته، بالأصناف والكميات والأسعار. ولا يحرّك الأمر الحسابات ولا المخزون؛ بل هو سجل لما يجب تسليمه وإصدار فاتورته، ويبقى مفتوحًا حتى يُنفَّذ."},
    {"purchaseOrder",
     "Purchase Order",
     "أمر الشراء",
     "Press Ctrl+Alt+J to enter a purchase order: what you have ordered from a supplier, with the items, quantities and rates. Like a sales order, it moves neither ledgers nor stock, and stays open until it is fulfilled.",
     "اضغط Ctrl+Alt+J لإدخال أمر شراء: ما طلبته من مورد، بالأصناف والكميات والأسعار. ومثل أمر البيع، لا يحرّك الحسابات ولا المخزون، ويبقى مفتوحًا حتى يُنفَّذ."},
    {"deliveryNote",
     "Delivery Note",
     "إذن التسليم",
     "Press Ctrl+Alt+Shift+D to enter a delivery note: goods sent out to a customer ahead of the invoice. It records what left and when, without moving stock or ledgers; the sales voucher that follows takes the goods out of stock and records the sale.",
     "اضغط Ctrl+Alt+Shift+D لإدخال إذن تسليم: بضاعة أُرسلت إلى عميل قبل الفاتورة. ويسجّل ما خرج ومتى، دون أن يحرّك المخزون أو الحسابات؛ أما مستند المبيعات الذي يليه فهو الذي يُخرج البضاعة من المخزون ويسجّل البيع."},
    {"receiptNote",
     "Receipt Note",
     "إذن الاستلام",
     "Press Ctrl+Alt+Shift+N to enter a receipt note: goods received from a supplier ahead of the invoice. It records what arrived and when, without moving stock or ledgers; the purchase voucher that follows brings the goods into stock and records what you owe.",
     "اضغط Ctrl+Alt+Shift+N لإدخال إذن استلام: بضاعة استُلمت من مورد قبل الفاتورة. ويسجّل ما وصل ومتى، دون أن يحرّك المخزون أو الحسابات؛ أما مستند المشتريات الذي يليه فهو الذي يُدخل البضاعة إلى المخزون ويسجّل ما عليك."},
    {"recurringVouchers",
     "Recurring Vouchers",
     "المستندات المتكررة",
     "Press Ctrl+Alt+Shift+R for recurring vouchers: templates for entries that repeat, such as rent, subscriptions or instalments, each with its frequency and next date."
     "\n\n"
     "Nothing is posted by itself. When a template falls due it is shown as due, and it becomes a voucher only when you post it; the next date then moves on by one period.",
     "اضغط Ctrl+Alt+Shift+R للمستندات المتكررة: قوالب للقيود التي تتكرر، مثل الإيجار أو الاشتراكات أو الأقساط، لكل منها تكرارها وتاريخها التالي."
     "\n\n"
     "ولا يُرحَّل شيء من تلقاء نفسه. فعندما يحين موعد القالب يظهر على أنه مستحق، ولا يصبح مستندًا إلا عندما ترحّله أنت؛ ثم ينتقل تاريخه التالي فترة واحدة."},
    {"budgets",
     "Budgets",
     "الميزانيات",
     "Press Ctrl+Alt+Shift+B for budgets. Set a target for each month on an income or expense group, then compare it with the actual amounts posted: the screen shows the budget, the actual and the difference for each month, so overspending shows early.",
     "اضغط Ctrl+Alt+Shift+B للميزانيات. حدد مبلغًا مستهدفًا لكل شهر على مجموعة إيرادات أو مصروفات، ثم قارنه بالمبالغ الفعلية المُرحَّلة: تعرض الشاشة لكل شهر المبلغ المقدَّر والفعلي والفرق بينهما، فيظهر تجاوز الإنفاق مبكرًا."},
    {"fixedAssets",
     "Fixed Assets & Depreciation",
     "الأصول الثابتة والإهلاك",
     "Press Ctrl+Alt+Shift+A for the fixed asset register: equipment, vehicles, furniture and other assets kept for use, each with its cost, purchase date, useful life and depreciation method."
     "\n\n"
     "Straight-line depreciation spreads the cost evenly over the useful life; written-down value takes a fixed percentage of the remaining value each period, so it is larger in the early years. Depreciation is posted as a journal voucher when you choose to post it, and an asset can be disposed of when it is sold or scrapped.",
     "اضغط Ctrl+Alt+Shift+A لسجل الأصول الثابتة: المعدات، والمركبات، والأثاث، وغيرها من الأصول المحتفظ بها للاستخدام، لكل منها تكلفته، وتاريخ شرائه، وعمره الإنتاجي، وطريقة إهلاكه."
     "\n\n"
     "يوزع القسط الثابت التكلفة بالتساوي على العمر الإنتاجي؛ أما طريقة القسط المتناقص فتأخذ نسبة ثابتة من القيمة المتبقية كل فترة، فيكون الإهلاك أكبر في السنوات الأولى. ويُرحَّل الإهلاك مستند يومية عندما تختار ترحيله، ويمكن استبعاد الأصل عند بيعه أو إتلافه."},
    {"voucherAttachments",
     "Attaching Files to a Voucher",
     "إرفاق ملفات بمستند",
     "A posted voucher can carry files, such as the supplier's invoice, a receipt or a contract. Open the voucher's detail and attach them there. Each file can be up to 10 MB; a larger one is refused. Attachments are kept inside the company file, so they are included in every backup.",
     "يمكن أن يحمل المستند المُرحَّل ملفات، مثل فاتورة المورد أو إيصال أو عقد. افتح تفاصيل المستند وأرفقها هناك. ويمكن أن يصل حجم كل ملف إلى 10 ميغابايت؛ ويُرفض الملف الأكبر. وتُحفظ المرفقات داخل ملف الشركة، فتدخل في كل نسخة احتياطية."},
    {"voucherAuditHistory",
     "Voucher Audit History",
     "سجل تدقيق القيد",
     "In a voucher's detail, press Ctrl+Shift+H to see its audit history: every action taken on the voucher, such as its posting, approvals, attachments and reversal, oldest first, with who did it and when. The history is hash-chained, so a changed or removed entry shows.",
     "في تفاصيل المستند، اضغط Ctrl+Shift+H لعرض سجل تدقيقه: كل إجراء اتُّخذ على المستند، مثل ترحيله، والموافقات، والمرفقات، وعكسه، الأقدم أولًا، مع من قام به ومتى. والسجل مترابط بسلسلة من البصمات، فيظهر أي قيد عُدِّل أو حُذف."},
    {"costCentres",
     "Cost Centres",
     "مراكز التكلفة",
     "Press Ctrl+Alt+Shift+C for cost centres. A cost centre is a department, a project or a branch you want to follow on its own. Tag voucher lines with a cost centre to see what each one earns and spends, without opening separate ledgers for it. Cost centres can sit under other cost centres.",
     "اضغط Ctrl+Alt+Shift+C لمراكز التكلفة. مركز التكلفة قسم أو مشروع أو فرع تريد متابعته على حدة. اربط سطور المستندات بمركز تكلفة لترى ما يكسبه كل مركز وما ينفقه، دون فتح حسابات منفصلة له. ويمكن أن تقع مراكز التكلفة تحت مراكز أخرى."},
    {"costCentreSummary",
     "Cost Centre Summary",
     "ملخص مراكز التكلفة",
     "The cost centre summary totals the tagged lines of posted vouchers per cost centre: the debits, the credits and the net of the two. Lines without a cost centre are not counted, and a cost centre's total does not include the cost centres under it.",
     "يجمع ملخص مراكز التكلفة سطور المستندات المُرحَّلة المرتبطة بكل مركز تكلفة: المدين، والدائن، وصافي الاثنين. ولا تُحتسب السطور التي لا مركز تكلفة لها، ولا يشمل مجموع المركز المراكز التي تحته."},
    {"batchExpiry",
     "Batch & Expiry Tracking",
     "تتبع الدفعات وتواريخ الانتهاء",
     "For items that keep batches, each stock line records a batch number and an expiry date. The batch and expiry report lists what is on hand by batch, with the days left to expiry, the nearest first, so you can sell or use the oldest goods first."
     "\n\n"
     "Batches are for tracking only: they do not change how stock is valued.",
     "للأصناف التي تُتتبع بالدفعات، يسجّل كل سطر مخزون رقم الدفعة وتاريخ الانتهاء. ويعرض تقرير الدفعات وتواريخ الانتهاء المتوفر بحسب الدفعة، مع الأيام المتبقية حتى الانتهاء، الأقرب أولًا، لتبيع البضاعة الأقدم أو تستخدمها أولًا."
     "\n\n"
     "والدفعات للتتبع فقط: فهي لا تغيّر طريقة تقييم المخزون."},
};

}  // namespace

// The array decays to a pointer to its first entry here, so its length is lost, and no end marker
// closes the table: a caller must stop at helpTopicSourceCount(). The table has static storage, so
// the pointer stays valid until the program ends and is not the caller's to free.
const HelpTopicSource* helpTopicSources() { return kTopics; }

// The count comes from the array's own type at compile time, so an entry added to or removed from
// the table changes it with no number to edit here. This works only where kTopics is still an
// array: std::size does not accept the plain pointer that helpTopicSources() returns, which is why
// the count is given out from this side. Valid indexes run from 0 to one less than the result. The
// cast turns the unsigned std::size_t into the int the signature promises.
int helpTopicSourceCount() { return static_cast<int>(std::size(kTopics)); }
