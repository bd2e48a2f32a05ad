/*
 * Takes the comment lines out of INI text and later merges them into a rewritten text.
 * StripIniComments ties a run of comments to the next line that is neither blank nor a comment,
 * recording its section and key. RestoreIniComments walks the new text, puts a block back where
 * that section or key turns up, and places the leftovers at a section's end or the file's end.
 * TIniComments carries the state between the two calls.
 */
#include "support/RegistryIniComments.h"

#include <QList>

namespace {

bool IsComment(const QByteArray& trimmed) { return trimmed.startsWith(';') || trimmed.startsWith('#'); }

bool IsSection(const QByteArray& trimmed) { return trimmed.startsWith('[') && trimmed.endsWith(']'); }

QString SectionName(const QByteArray& trimmed)
{
    return QString::fromUtf8(trimmed.mid(1, trimmed.size() - 2)).trimmed();
}

// Empty for a line without "=", and for one with nothing before it; RestoreIniComments then looks
// for no block at that line.
QByteArray KeyOf(const QByteArray& trimmed)
{
    const qsizetype equals = trimmed.indexOf('=');
    return equals < 0 ? QByteArray() : trimmed.left(equals).trimmed();
}

// Lines with their breaks.
QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
}

QByteArray WithBreak(QByteArray line)
{
    // A comment that ended the file without a break may be put back before another line, which
    // would otherwise become part of the comment.
    if (!line.endsWith('\n'))
        line += '\n';
    return line;
}

} // namespace

QByteArray StripIniComments(const QByteArray& file, TIniComments& comments)
{
    comments = TIniComments{};
    QByteArray text = file;
    if (text.startsWith("\xEF\xBB\xBF")) {
        comments.Bom = true;
        text.remove(0, 3);
    }
    QByteArray clean;
    QByteArray pending;
    QString section;
    for (const QByteArray& line : Lines(text)) {
        const QByteArray trimmed = line.trimmed();
        if (IsComment(trimmed)) {
            pending += WithBreak(line);
            continue;
        }
        // A blank line does not end the run: in "; a", blank, "k=1" the comment belongs to k. The
        // blank line goes to the clean text at once, so the comment comes back below it.
        if (!pending.isEmpty() && !trimmed.isEmpty()) {
            if (IsSection(trimmed))
                comments.Blocks.push_back({pending, SectionName(trimmed), {}, true});
            else
                comments.Blocks.push_back({pending, section, KeyOf(trimmed), false});
            pending.clear();
        }
        if (IsSection(trimmed))
            section = SectionName(trimmed);
        clean += line;
    }
    // Comments after the last entry have no line to precede; without a key they wait for the end
    // of their section.
    if (!pending.isEmpty())
        comments.Blocks.push_back({pending, section, {}, false});
    return clean;
}

QByteArray RestoreIniComments(const QByteArray& written, const TIniComments& comments)
{
    std::vector<bool> placed(comments.Blocks.size(), false);
    // Joins the unplaced blocks that match, in their original order, and marks them so that none
    // is written twice. If a key occurs twice, the comments of both go before its first line.
    auto take = [&](auto matches) {
        QByteArray out;
        for (std::size_t i = 0; i < comments.Blocks.size(); ++i)
            if (!placed[i] && matches(comments.Blocks[i])) {
                placed[i] = true;
                out += comments.Blocks[i].Lines;
            }
        return out;
    };
    auto endOf = [&](const QString& section) {
        return take([&](const TIniComments::TBlock& b) { return b.Section.compare(section, Qt::CaseInsensitive) == 0; });
    };
    QByteArray out = comments.Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QString section;
    bool inSection = false;
    for (const QByteArray& line : Lines(written)) {
        const QByteArray trimmed = line.trimmed();
        if (IsSection(trimmed)) {
            // What stood at the end of the last section, or before a line that is gone, ends it.
            if (inSection) {
                // Must run before section takes the new name. By now only blocks that found no
                // line in this section are left.
                const QByteArray rest = endOf(section);
                if (!rest.isEmpty()) {
                    // Before the blank line QSettings puts between sections.
                    if (out.endsWith("\n\n")) {
                        // "k=1", blank, "[B]" with "; x" left over becomes "k=1", "; x", blank,
                        // "[B]".
                        out.chop(1);
                        out += rest + '\n';
                    } else {
                        out += rest;
                    }
                }
            }
            section = SectionName(trimmed);
            inSection = true;
            out += take([&](const TIniComments::TBlock& b) {
                return b.BeforeSection && b.Section.compare(section, Qt::CaseInsensitive) == 0;
            });
        } else if (const QByteArray key = KeyOf(trimmed); !key.isEmpty()) {
            out += take([&](const TIniComments::TBlock& b) {
                return !b.BeforeSection && b.Section.compare(section, Qt::CaseInsensitive) == 0 &&
                       b.Key.compare(key, Qt::CaseInsensitive) == 0;
            });
        }
        out += line;
    }
    if (inSection)
        out += endOf(section);
    // Last resort for blocks whose section is gone, or that stood before the first header and lost
    // their key.
    out += take([](const TIniComments::TBlock&) { return true; });
    return out;
}
