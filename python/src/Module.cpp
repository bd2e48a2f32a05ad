// koru._native: the study core and the results reader for Python. Errors arrive as Python's own,
// worded as koru-sweep words them.
#include "Module.h"

#include "engine/ComCreate.h"
#include "engine/SimEngine.h"
#include "results/ResultsCompare.h"
#include "results/ResultsReader.h"
#include "study/PointList.h"
#include "study/ResultsFile.h"
#include "support/SafeWriter.h"
#include "units/UnitsListing.h"

#include "Options.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <sstream>

namespace py = pybind11;

// Builds the Python module at import: it registers the engine, installs the translation of C++
// exceptions, then binds the functions. Study, selection and comparison calls take a list of
// command words, while the reading and writing calls take paths and arrays. A C++ exception
// leaving a bound function passes through the translator, which picks the Python type by the
// exception's class.
PYBIND11_MODULE(_native, m)
{
    m.doc() = "The native part of koru; use the functions of the koru package.";
    RegisterSimEngine();

    // A type with no clause here leaves the lambda again, and pybind11 hands it to the translators
    // registered earlier; RunStudy's std::runtime_error so becomes RuntimeError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const TUsageError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const EPointListError& e) {
            // RunStudy already turns this error from BuildDesign into TUsageError with the same
            // prefix; this clause serves those that arrive unconverted.
            PyErr_SetString(PyExc_ValueError, (std::string("--points: ") + e.what()).c_str());
        } catch (const EInOutError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const EWriteError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const EDuplicatePoint& e) {
            PyErr_SetString(PyExc_ValueError, (std::string(e.InB ? "B" : "A") + ": " + e.what() + ", results lines " +
                                               std::to_string(e.First + 1) + " and " + std::to_string(e.Second + 1))
                                                  .c_str());
        } catch (const EResultsReadError& e) {
            // A header the reader cannot take is a fault of the file, not of the system.
            const std::string what = e.what();
            // rfind from position 0 can match only at the start, so the exception type hangs on
            // the message's opening words.
            PyErr_SetString(what.rfind("The header", 0) == 0 ? PyExc_ValueError : PyExc_OSError, e.what());
        }
    });

    m.def("run_study", &RunStudy, py::arg("words"), py::arg("progress") = py::none());
    m.def("run_selection", &RunSelection, py::arg("words"));
    // None arrives as an empty optional, through the casters of pybind11/stl.h.
    m.def("read_results", &ReadResults, py::arg("path"), py::arg("jobs") = py::none());
    m.def("write_results", &WriteResults, py::arg("values"), py::arg("header"), py::arg("path"));
    m.def("run_comparison", &RunComparison, py::arg("words"));
    m.def("summary", &Summary, py::arg("path"), py::arg("jobs") = py::none());
    m.def("units_listing", [] {
        std::ostringstream out;
        WriteUnitsListing(out);
        return out.str();
    });
    m.attr("VERSION") = KORU_VERSION;
}
