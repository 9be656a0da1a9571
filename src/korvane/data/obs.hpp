// korvane.data.obs: the observation record BaseOb, its observation-type
// subclasses, and the C function CreateObservationFromFields.  The
// observation service reads BaseOb's fields directly: their order and widths
// are this header's.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <cstdint>

struct BaseObObject;

// Published in the class dictionary; every observation-type class publishes
// its own copy.
struct BaseObVTab {
    // slot 0: the nineteen fields in field-set order, a new tuple
    PyObject *(*fields)(BaseObObject *self);
};

struct BaseObObject {
    PyObject_HEAD
    BaseObVTab *vtab;
    PyObject *observation_key;  // an ObsKey
    PyObject *secClass;         // a one-character text (any object may be set)
    int32_t satNum;
    int32_t senNum;
    double obsTimeDs50UTC;
    double elOrDec;
    double azOrRA;
    double range;
    double rangeRate;
    double elRate;
    double azRate;
    double rangeAccel;
    PyObject *obsType;  // a one-character text (any object may be set)
    int32_t trackInd;
    int32_t ASTAT;
    int32_t siteTag;
    int32_t spadocTag;
    PyObject *pos;     // a geomkit Vector3
    PyObject *vel;     // a geomkit Vector3
    PyObject *extArr;  // a DoubleDataBuffer128
};

// A new BaseOb from an observation's fields; the chars become one-character
// texts as chr() of the signed char makes them (a byte of 128 or more raises
// ValueError).  The key and the three objects are kept as given.
using CreateObservationFromFieldsFn = PyObject *(*)(PyObject *observation_key, char secClass, int32_t satNum,
                                                    int32_t senNum, double obsTimeDs50UTC, double elOrDec,
                                                    double azOrRA, double range, double rangeRate, double elRate,
                                                    double azRate, double rangeAccel, char obsType, int32_t trackInd,
                                                    int32_t ASTAT, int32_t siteTag, int32_t spadocTag, PyObject *pos,
                                                    PyObject *vel, PyObject *extArr);

// The signature text that exporter and importer compare.
constexpr const char *kCreateObservationFromFieldsSignature =
    "BaseOb *(ObsKey *, char, int, int, double, double, double, double, double, double, double, double, "
    "char, int, int, int, int, Vector3 *, Vector3 *, DoubleDataBuffer128 *)";

// The observation-type classes, in the order importers take them.
#define KORVANE_OBSERVATION_TYPES(X) \
    X(ObType0) X(ObType1) X(ObType2) X(ObType3) X(ObType4) X(ObType5) X(ObType6) X(ObType8) X(ObType9) \
    X(ObTypeV) X(ObTypeP) X(ObType16) X(ObTypeM) X(ObTypeO)
