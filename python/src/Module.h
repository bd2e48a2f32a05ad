#pragma once
// The functions of the koru module's native part; the Python package above them gives the frames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

// A study in koru-sweep's words (--vary, --design, --solve, --units, --model, -j ...).
pybind11::dict RunStudy(const std::vector<std::string>& words, pybind11::object progress);
// A coil selection in koru-sweep's words (--need, --at, --max-vf, --units).
pybind11::dict RunSelection(const std::vector<std::string>& words);

pybind11::dict ReadResults(const std::string& path, std::optional<int> jobs);
void WriteResults(pybind11::array_t<double, pybind11::array::forcecast> values, const std::string& header,
                  const std::string& path);
// Two results files compared in koru-sweep's words (A B --tol ... --units).
pybind11::dict RunComparison(const std::vector<std::string>& words);
pybind11::dict Summary(const std::string& path, std::optional<int> jobs);
