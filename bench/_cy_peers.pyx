# cython: language_level=3, boundscheck=False, wraparound=False, initializedcheck=False, cdivision=True
"""The calls of bench_peers.py as a performance-minded user would write them
in Cython instead of using korvane: cdef classes with C fields, a binding
class holding the stand-in's exports found with dlsym, cpdef service methods
reached through an interpreter-level subclass (as a front is), text through a
stack buffer, a key list by malloc, fill and one key object per value."""

from libc.stdint cimport int32_t, int64_t
from libc.stdlib cimport calloc, free
from libc.string cimport memset
from posix.dlfcn cimport dlopen, dlsym, dlerror, RTLD_NOW
from cpython.unicode cimport PyUnicode_DecodeUTF8

ctypedef double (*d_d_t)(double) noexcept nogil
ctypedef double (*comps_t)(int32_t, int32_t, int32_t, int32_t, int32_t, double) noexcept nogil
ctypedef void (*dtg_t)(double, char *) noexcept nogil
ctypedef int32_t (*count_t)() noexcept nogil
ctypedef void (*loaded_t)(int32_t, int64_t *) noexcept nogil
ctypedef int32_t (*field_t)(int64_t, int32_t, char *) noexcept nogil
ctypedef int32_t (*look_t)(int64_t, double, int32_t *, double *, double *, double *) noexcept nogil

cdef object Vector3 = None  # the vector class, given by use()
cdef object _missing = object()


def use(vector_class):
    global Vector3
    Vector3 = vector_class


cdef class SatKey:
    """A library key: its value, two flags, the error list made on first use."""
    cdef readonly int64_t key
    cdef public bint is_loaded, has_errors
    cdef list _errors

    def __cinit__(self, *args, **kwargs):
        self.key = -1

    @property
    def errors(self):
        if self._errors is None:
            self._errors = []
        return self._errors

    cpdef add_error(self, error_value):
        self.has_errors = True
        self.errors.append(error_value)

    cpdef set_key_and_verify(self, int64_t key):
        self.key = key
        if key > 0:
            self.is_loaded = True
        else:
            self.add_error(key)


cdef class PosVelLLH:
    """Nine doubles, zero-filled by the allocation."""
    cdef double _geodetic_state_array[9]

    @property
    def lat(self):
        return self._geodetic_state_array[6]


cdef class LamodLook:
    cdef readonly int32_t look_code
    cdef double _look_array[6]
    cdef readonly PosVelLLH sen_elts, sat_elts

    def __cinit__(self, *args, **kwargs):
        self.look_code = -1
        self.sen_elts = PosVelLLH.__new__(PosVelLLH)
        self.sat_elts = PosVelLLH.__new__(PosVelLLH)

    @property
    def el(self):
        return self._look_array[2]


cdef class ECI_Date:
    cdef readonly double time
    cdef readonly object pos, vel

    def __init__(self, time=0.0, pos=_missing, vel=_missing):
        cdef double t = time
        if pos is not _missing and pos is not None and not isinstance(pos, Vector3):
            raise TypeError("Argument '%.200s' has incorrect type (expected %.200s, got %.200s)"
                            % ("pos", "Vector3", type(pos).__name__))
        if vel is not _missing and vel is not None and not isinstance(vel, Vector3):
            raise TypeError("Argument '%.200s' has incorrect type (expected %.200s, got %.200s)"
                            % ("vel", "Vector3", type(vel).__name__))
        self.time = t
        self.pos = Vector3() if pos is _missing else pos
        self.vel = Vector3() if vel is _missing else vel


cdef class ObsKeyList:
    cdef int64_t *_keys
    cdef Py_ssize_t _size
    cdef readonly list observation_keys

    def __dealloc__(self):
        free(self._keys)


cdef void *_find(void *lib, const char *name) except NULL:
    cdef void *p = dlsym(lib, name)
    if p == NULL:
        raise OSError("export %s not found" % name.decode())
    return p


cdef class Binding:
    cdef d_d_t UTCToTAI
    cdef comps_t TimeComps2ToUTC
    cdef dtg_t UTCToDTG20
    cdef count_t ObsGetCount
    cdef loaded_t ObsGetLoaded
    cdef field_t ObsGetField
    cdef look_t LamodComputeLookAngle

    def __init__(self, str time_path, str obs_path, str lamod_path):
        cdef void *t = dlopen(time_path.encode(), RTLD_NOW)
        cdef void *o = dlopen(obs_path.encode(), RTLD_NOW)
        cdef void *l = dlopen(lamod_path.encode(), RTLD_NOW)
        if t == NULL or o == NULL or l == NULL:
            raise OSError((<bytes>dlerror()).decode())
        self.UTCToTAI = <d_d_t>_find(t, b"UTCToTAI")
        self.TimeComps2ToUTC = <comps_t>_find(t, b"TimeComps2ToUTC")
        self.UTCToDTG20 = <dtg_t>_find(t, b"UTCToDTG20")
        self.ObsGetCount = <count_t>_find(o, b"ObsGetCount")
        self.ObsGetLoaded = <loaded_t>_find(o, b"ObsGetLoaded")
        self.ObsGetField = <field_t>_find(o, b"ObsGetField")
        self.LamodComputeLookAngle = <look_t>_find(l, b"LamodComputeLookAngle")


cdef class _Service:
    cdef Binding b

    def __init__(self, Binding binding):
        self.b = binding

    cpdef double UTCToTAI(self, double ds50UTC):
        return self.b.UTCToTAI(ds50UTC)

    cpdef double TimeComps2ToUTC(self, int32_t year, int32_t mon, int32_t dayOfMonth, int32_t hh, int32_t mm,
                                 double sss):
        return self.b.TimeComps2ToUTC(year, mon, dayOfMonth, hh, mm, sss)

    cpdef str UTCToDTG20(self, double ds50UTC):
        cdef char buf[21]
        memset(buf, 0, sizeof(buf))
        self.b.UTCToDTG20(ds50UTC, buf)
        return PyUnicode_DecodeUTF8(buf, 20, NULL)

    cpdef str ObsGetField(self, SatKey obsKey, int32_t xf_Obs):
        if obsKey is None:
            raise TypeError("Argument 'obsKey' must not be None")
        cdef char buf[513]
        memset(buf, 0, sizeof(buf))
        cdef int32_t code = self.b.ObsGetField(obsKey.key, xf_Obs, buf)
        cdef str text = PyUnicode_DecodeUTF8(buf, 512, NULL)
        if code != 0:
            obsKey.add_error(code)
        return text.strip()

    cpdef ObsKeyList ObsGetLoaded(self, int32_t order):
        cdef int32_t n = self.b.ObsGetCount()
        cdef ObsKeyList result = ObsKeyList.__new__(ObsKeyList)
        cdef list keys = []
        cdef SatKey k
        cdef Py_ssize_t i
        if n > 0:
            result._keys = <int64_t *>calloc(n, sizeof(int64_t))
            if result._keys == NULL:
                raise MemoryError()
            result._size = n
            self.b.ObsGetLoaded(order, result._keys)
        for i in range(n):
            k = SatKey.__new__(SatKey)
            k.set_key_and_verify(result._keys[i])
            keys.append(k)
        result.observation_keys = keys
        return result

    cpdef LamodLook LamodComputeLookAngle(self, SatKey sensor_satellite_key, double currDs50TAI):
        if sensor_satellite_key is None:
            raise TypeError("Argument 'sensor_satellite_key' must not be None")
        cdef LamodLook look = LamodLook.__new__(LamodLook)
        cdef int32_t code = self.b.LamodComputeLookAngle(
            sensor_satellite_key.key, currDs50TAI, &look.look_code, look._look_array,
            look.sen_elts._geodetic_state_array, look.sat_elts._geodetic_state_array)
        if code != 0:
            sensor_satellite_key.add_error(code)
        return look


class Service(_Service):
    """The front: an interpreter-level subclass, through which callers come."""
