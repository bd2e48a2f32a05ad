#pragma once
// Saving a whole file so that a failure never leaves it half written, and so that every name the
// file has sees the new text. A file with one link is replaced atomically: the text goes to a new
// file beside it, which takes its place only once it is complete. A rename would cut a hard-linked
// file off from its other names, so such a file is rewritten in place, but only after the new text
// is complete and flushed to disk in a copy, which is kept, and named in the error, should the
// rewrite fail. A symbolic link is followed and stays a link.
#include <QByteArray>
#include <QString>

#include <stdexcept>

// what() is the reason, as a sentence, without the file's name: the caller says which file.
class ESafeSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to path, creating the file when it does not exist. Throws ESafeSaveError.
void SaveFileKeepingLinks(const QString& path, const QByteArray& bytes);
