#pragma once
// Comment lines (";" and "#") and a UTF-8 byte order mark in the settings file, which QSettings
// cannot keep: it drops comments when it writes, takes a "#" line with "=" for a value, and
// reports a mark or a "#" line as a format error. The store hands QSettings the file without
// them and puts them back in their places when it writes.
#include <QByteArray>
#include <QString>

#include <vector>

struct TIniComments {
    struct TBlock {
        QByteArray Lines;   // the comment lines, each with its line break
        QString Section;    // the section they stand in or before
        QByteArray Key;     // the key of the line they stand before; empty before a section
        bool BeforeSection; // they stand before the header of Section
    };
    bool Bom = false;
    std::vector<TBlock> Blocks;
    bool Empty() const { return !Bom && Blocks.empty(); }
};

// The file as QSettings may read it, without the mark and the comment lines, which go to
// comments.
QByteArray StripIniComments(const QByteArray& file, TIniComments& comments);
// The file as QSettings wrote it, with the comments back before the section or key they stood
// before; a block whose line is gone goes to the end of its section, or of the file.
QByteArray RestoreIniComments(const QByteArray& written, const TIniComments& comments);
