#pragma once
// A run's results lines read back into ten columns of a caller's buffer as they are written, so
// that a study reaches Python as the numbers of koru-sweep's file, digit for digit, with no file
// and no Python object per point.
#include "results/ResultsReader.h"
#include "study/ResultsFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class TArraySink final : public TResultsSink {
public:
    // `columns` holds ten columns of `capacity` values each, one after the other.
    TArraySink(double* columns, std::int64_t capacity, bool header)
        : FColumns(columns), FCapacity(capacity), FSkipHeader(header)
    {
    }
    void Open() override {}
    void Write(std::string_view bytes) override;
    void Close() override {}
    void Abandon() noexcept override {}
    std::int64_t Rows() const { return FRows; }

private:
    void Line(std::string_view line);

    double* FColumns;
    std::int64_t FCapacity;
    bool FSkipHeader;
    std::int64_t FRows = 0;
    std::string FPartial;
};
