#pragma once

// The posting warnings the operator has chosen to override so far. A first attempt overrides none;
// each "Post anyway" adds the warning just asked, and all of them travel with the next attempt.
struct PostingAcknowledgements {
    bool duplicateWarning = false;
    bool creditWarning = false;
    bool duplicateInvoiceWarning = false;

    bool operator==(const PostingAcknowledgements&) const = default;
};
