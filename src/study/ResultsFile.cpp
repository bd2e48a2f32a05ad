#include "study/ResultsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

TResultsFile::TResultsFile(std::string path) : FPath(std::move(path)) {}

TResultsFile::~TResultsFile()
{
    Abandon();
}

void TResultsFile::Open()
{
    Abandon();
    // Streamed in place rather than replaced at the end: a run that stops keeps its whole lines,
    // which --resume and Continue go on from.
    FWriter = std::make_unique<TSafeWriter>(FPath);
    FWriter->Stream(FResumeAt);
    try {
        FWriter->Open();
    } catch (const EWriteError& e) {
        FWriter.reset();
        throw EInOutError((FResumeAt ? "Cannot continue file \"" : "Cannot create file \"") + FPath + "\": " + e.what(),
                          e.Refused());
    }
}

void TResultsFile::Write(std::string_view bytes)
{
    if (!FWriter)
        throw EInOutError("File not open \"" + FPath + "\"");
    try {
        FWriter->Write(bytes);
    } catch (const EWriteError& e) {
        FWriter.reset();
        throw EInOutError("Cannot write file \"" + FPath + "\": " + e.what());
    }
}

void TResultsFile::Close()
{
    if (!FWriter)
        return;
    try {
        FWriter->Commit();
    } catch (const EWriteError& e) {
        FWriter.reset();
        throw EInOutError("Cannot write file \"" + FPath + "\": " + e.what());
    }
    FWriter.reset();
}

void TResultsFile::Abandon() noexcept
{
    // Keeps the lines of the points completed so far; a write error here has nowhere to go.
    FWriter.reset();
}

// In the words every other failed print of the programs uses (coreutils' "write error:").
void TResultsStream::Write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), FStream) != bytes.size())
        throw EInOutError(std::string("write error: ") + std::strerror(errno));
}

void TResultsStream::Close()
{
    if (std::fflush(FStream) != 0)
        throw EInOutError(std::string("write error: ") + std::strerror(errno));
}

void TResultsStream::Abandon() noexcept
{
    std::fflush(FStream);
}

std::string ResultsFileName(const std::string& programFolder, const std::string& dataFileName)
{
    std::string name = dataFileName;
#ifdef _WIN32
    const auto slash = name.find_last_of("/\\");
#else
    const auto slash = name.find_last_of('/');
#endif
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.find_last_of('.');
    // Our rule: a last dot followed only by digits is part of the name ("run2.5" is run 2.5, not
    // run2 with an extension "5"), so that two runs named so never write the same file. Any other
    // ending after the last dot is an extension ("name.txt", "a.b"), as stored set-ups expect.
    const bool digitsOnly = dot != std::string::npos && dot + 1 < name.size() &&
                            name.find_first_not_of("0123456789", dot + 1) == std::string::npos;
    if (dot != std::string::npos && dot >= componentStart && !digitsOnly)
        name.erase(dot);
    return programFolder + name + ".csv";
}
