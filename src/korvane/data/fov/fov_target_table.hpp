// FovTarget and FovTargetList (korvane.data.fov.fov_target_table): a block
// of 128 field-of-view target rows that the library fills in place, and one
// FovTarget object per row.
//
// A row is 9 doubles: id, type, elem1, elem2, elem3 at values 0 to 4, values
// 5 to 7 unused, size at value 8.  Rows of 9 hold a library that writes rows
// of 8 or of 9 without an overrun, and the build reads only inside a row.
#pragma once
#include "kvtk/listrecord.hpp"

struct FovTargetObject {
    PyObject_HEAD
    double id;     // element set number or target identifier
    double type;   // 1 element set, 2 azimuth-elevation, 3 right ascension-declination (unchecked)
    double elem1;  // azimuth or right ascension, degrees
    double elem2;  // elevation or declination, degrees
    double elem3;  // equinox indicator
    double size;
};

struct FovTargetListObject;

struct FovTargetListVTab {
    // slot 0: appends one FovTarget per row, in order
    PyObject *(*_build_fov_target)(FovTargetListObject *self);
    // slot 1: address of row 0 value 0; every list has its rows
    double *(*to_ptr)(FovTargetListObject *self);
};

constexpr Py_ssize_t kFovTargetRows = 128;
constexpr Py_ssize_t kFovTargetWidth = 9;  // values per row

// storage: 128 rows of kFovTargetWidth doubles; view: shape (128, 9); items: `fov_target`
struct FovTargetListObject : kvtk::ListFields<FovTargetListVTab> {
    static constexpr Py_ssize_t row_width = kFovTargetWidth;
};
enum FovTargetColumn { kFovId = 0, kFovType = 1, kFovElem1 = 2, kFovElem2 = 3, kFovElem3 = 4, kFovSize = 8 };
