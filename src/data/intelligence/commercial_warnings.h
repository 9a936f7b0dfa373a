#pragma once

// The common kind of the posting warnings a user may override: a caller that catches one may ask
// the user and post again with the matching acknowledgement flag. Nothing has been written when
// one is thrown. Every such warning is also a std::exception carrying its developer text.
class PostingWarningException {
public:
    virtual ~PostingWarningException() = default;

protected:
    PostingWarningException() = default;
    PostingWarningException(const PostingWarningException&) = default;
    PostingWarningException& operator=(const PostingWarningException&) = default;
};
