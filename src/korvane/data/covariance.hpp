// korvane.data.covariance: covariance records of a state (position and
// velocity), each a fixed array of doubles behind a method table whose slot 0
// gives the array's address.
#pragma once
#include "kvtk/view.hpp"

#define KORVANE_COVARIANCE_RECORD(Class, n)                \
    struct Class##Object;                                  \
    struct Class##VTab {                                   \
        double *(*to_ptr)(Class##Object *self); /* slot 0 */ \
    };                                                     \
    struct Class##Object {                                 \
        PyObject_HEAD                                      \
        Class##VTab *vtab;                                 \
        double _covariance[n];                             \
        kvtk::View _covariance_view;                       \
    };

KORVANE_COVARIANCE_RECORD(CovarianceDiagonal, 6)  // the six variances
KORVANE_COVARIANCE_RECORD(CovarianceSigma6, 6)    // the six standard deviations
KORVANE_COVARIANCE_RECORD(Covariance33, 9)        // position 3x3, rows one after another
KORVANE_COVARIANCE_RECORD(Covariance66, 36)       // position and velocity 6x6, rows one after another
