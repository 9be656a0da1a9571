// A text card of fixed columns over a record's typed fields (fields.hpp):
// one table of columns, from which writing the line and reading it back both
// derive, so the two cannot drift apart.
//
//   const kvtk::card::Column columns[] = {
//       {"geo_model", 1, 2, Read::Int},     // integer of columns 1-2
//       {"geo_pert", 3, 3, Read::IntAt},    // integer of the character of column 3
//       {nullptr, 13, 13},                  // a blank
//       {"reference_offset", 34, 48, Read::Text},
//       {"init_step_size", 76, 78, Read::Float, 1},
//       {"card_type", 79, 80, Read::Text, 0, true},
//   };
//
// Writing: each field right-aligned in its columns, as the host's str.format
// writes it with "{0:>W}" (a double with "{0:>W.Df}"); blanks as runs of
// spaces.  A value wider than its columns is refused with ValueError, since
// written whole it would move every later column.  An `open` column comes
// last: its value is looked up as an attribute of the record (a subclass may
// supply it) and written whole, "{0}".
// Reading: slices and single characters of the line, converted with the
// host's int() and float(); texts stored as they are, which must be str.
// Every field is read into a temporary first and stored only when all were
// read: a failed read leaves the record as it was.
#pragma once
#include "anyarg.hpp"
#include "fields.hpp"
#include <string>
#include <vector>

namespace kvtk {

namespace card {

enum class Read {
    Blank,        // not read
    Int,          // int() of the slice of the columns
    IntAt,        // int() of the one character of the column
    IntAtOrZero,  // the same, a blank character giving 0
    Text,         // the slice, stored unchanged: must be a str
    Float,        // float() of the slice
};

struct Column {
    const char *field;  // null: blanks
    int first, last;    // counted from 1
    Read read = Read::Blank;
    int decimals = 0;   // Float: digits after the point
    bool open = false;  // the last piece, written whole
};

class Layout {
public:
    // Resolves each column's field in the field table.
    template <size_t NF, size_t NC>
    bool init(const std::array<field::Def, NF> &fields, const Column (&columns)[NC]) {
        fields_ = fields.data();
        nfields_ = NF;
        columns_ = columns;
        ncolumns_ = NC;
        field_at_.assign(NC, nullptr);
        format_.assign(NC, nullptr);
        defaults_.assign(NF, nullptr);
        for (size_t f = 0; f < NF; ++f)
            if (fields[f].kind == field::Kind::Text && fields[f].text &&
                !(defaults_[f] = PyUnicode_InternFromString(fields[f].text)))
                return false;
        for (size_t c = 0; c < NC; ++c) {
            if (columns[c].field) {
                for (size_t f = 0; f < NF; ++f)
                    if (std::strcmp(fields[f].name, columns[c].field) == 0) field_at_[c] = &fields[f];
                if (!field_at_[c]) {
                    PyErr_Format(PyExc_SystemError, "card column names unknown field %s", columns[c].field);
                    return false;
                }
                std::string format = columns[c].open ? "" : ">" + std::to_string(width(columns[c]));
                if (!(format_[c] = PyUnicode_FromString(format.c_str()))) return false;
                if (columns[c].open && !(attr_ = PyUnicode_InternFromString(columns[c].field))) return false;
            }
        }
        return true;
    }

    // Every field that has a default gets it; the others keep their values.
    void load_defaults(PyObject *self) const {
        for (size_t f = 0; f < nfields_; ++f) {
            const field::Def &s = fields_[f];
            if (s.is_number()) {
                field::store(s, self, field::default_number(s));
            } else if (defaults_[f]) {
                Py_SETREF(s.at<PyObject *>(self), new_ref(defaults_[f]));
            }
        }
    }

    // The line (new reference), or null with an exception.
    PyObject *write(PyObject *self, bool exact_class) const {
        std::string ascii;  // the current run of plain characters
        std::vector<Ref> pieces;
        for (size_t c = 0; c < ncolumns_; ++c) {
            const Column &col = columns_[c];
            const field::Def *s = field_at_[c];
            if (!s) {
                ascii.append((size_t)width(col), ' ');
                continue;
            }
            if (s->kind == field::Kind::Int32) {
                char buf[32];
                int n = std::snprintf(buf, sizeof buf, "%*d", width(col), (int)s->at<int32_t>(self));
                if (!fits(col, n, buf)) return nullptr;
                ascii.append(buf, (size_t)n);
            } else if (s->kind == field::Kind::Double) {
                char *text = PyOS_double_to_string(s->at<double>(self), 'f', col.decimals, 0, nullptr);
                if (!text) return nullptr;
                std::string t(text);
                PyMem_Free(text);
                if (t.size() < (size_t)width(col)) t.insert(0, (size_t)width(col) - t.size(), ' ');
                if (!fits(col, (int)t.size(), t.c_str())) return nullptr;
                ascii += t;
            } else {
                Ref value(col.open && !exact_class ? PyObject_GetAttr(self, attr_)
                                                   : new_ref(s->at<PyObject *>(self)));
                Ref text(value ? PyObject_Format(value.get(), format_[c]) : nullptr);
                if (!text) return nullptr;
                if (!col.open && PyUnicode_GET_LENGTH(text.get()) > width(col)) {
                    const char *u = PyUnicode_AsUTF8(text.get());
                    if (!u || !fits(col, (int)PyUnicode_GET_LENGTH(text.get()), u)) return nullptr;
                }
                if (!flush(ascii, pieces)) return nullptr;
                pieces.push_back(std::move(text));
            }
        }
        if (!flush(ascii, pieces)) return nullptr;
        if (pieces.size() == 1) return pieces[0].release();
        Ref list(PyList_New((Py_ssize_t)pieces.size()));
        if (!list) return nullptr;
        for (size_t i = 0; i < pieces.size(); ++i) PyList_SET_ITEM(list.get(), (Py_ssize_t)i, pieces[i].release());
        Ref empty(PyUnicode_FromStringAndSize("", 0));
        return empty ? PyUnicode_Join(empty.get(), list.get()) : nullptr;
    }

    // Reads every field of the line, then stores them all; on a failure
    // nothing is stored.
    bool read(PyObject *self, PyObject *line) const {
        std::vector<field::Number> numbers(nfields_);
        std::vector<Ref> texts(nfields_);
        std::vector<bool> have(nfields_, false);
        for (size_t c = 0; c < ncolumns_; ++c) {
            const Column &col = columns_[c];
            const field::Def *s = field_at_[c];
            if (!s || col.read == Read::Blank) continue;
            size_t f = (size_t)(s - fields_);
            Ref piece(col.read == Read::IntAt || col.read == Read::IntAtOrZero ? item(line, col.first - 1)
                                                                                : slice(line, col.first - 1, col.last));
            if (!piece) return false;
            if (col.read == Read::Text) {
                if (!field::expect_text(piece.get())) return false;
                texts[f] = std::move(piece);
            } else if (col.read == Read::Float) {
                Ref v(PyNumber_Float(piece.get()));
                if (!v) return false;
                numbers[f].d = PyFloat_AS_DOUBLE(v.get());
            } else if (col.read == Read::IntAtOrZero && is_blank(piece.get())) {
                numbers[f].i = 0;
            } else {
                Ref v(PyNumber_Long(piece.get()));
                if (!v || !to_c(v.get(), &numbers[f].i)) return false;
            }
            have[f] = true;
        }
        for (size_t f = 0; f < nfields_; ++f) {
            if (!have[f]) continue;
            const field::Def &s = fields_[f];
            if (s.kind == field::Kind::Text) Py_SETREF(s.at<PyObject *>(self), texts[f].release());
            else field::store(s, self, numbers[f]);
        }
        return true;
    }

private:
    static int width(const Column &c) { return c.last - c.first + 1; }

    static bool fits(const Column &c, int n, const char *text) {
        if (c.open || n <= width(c)) return true;
        if (c.first == c.last)
            PyErr_Format(PyExc_ValueError, "%s formats as '%s', wider than its column %d", c.field, text, c.first);
        else
            PyErr_Format(PyExc_ValueError, "%s formats as '%s', wider than its columns %d-%d", c.field, text,
                         c.first, c.last);
        return false;
    }

    static bool flush(std::string &ascii, std::vector<Ref> &pieces) {
        if (ascii.empty()) return true;
        Ref s(PyUnicode_FromStringAndSize(ascii.data(), (Py_ssize_t)ascii.size()));
        if (!s) return false;
        pieces.push_back(std::move(s));
        ascii.clear();
        return true;
    }

    // line[start:stop], as the host slices any object that can be sliced.
    static PyObject *slice(PyObject *line, Py_ssize_t start, Py_ssize_t stop) {
        if (PyUnicode_CheckExact(line)) return PyUnicode_Substring(line, start, stop);
        PyMappingMethods *mp = Py_TYPE(line)->tp_as_mapping;
        if (!mp || !mp->mp_subscript) {
            PyErr_Format(PyExc_TypeError, "'%.200s' object is unsliceable", Py_TYPE(line)->tp_name);
            return nullptr;
        }
        Ref a(PyLong_FromSsize_t(start)), b(PyLong_FromSsize_t(stop));
        Ref sl(a && b ? PySlice_New(a.get(), b.get(), nullptr) : nullptr);
        return sl ? PyObject_GetItem(line, sl.get()) : nullptr;
    }

    // line[i]
    static PyObject *item(PyObject *line, Py_ssize_t i) {
        if (PyUnicode_CheckExact(line)) return PySequence_GetItem(line, i);
        Ref k(PyLong_FromSsize_t(i));
        return k ? PyObject_GetItem(line, k.get()) : nullptr;
    }

    static bool is_blank(PyObject *piece) {
        if (!PyUnicode_Check(piece) || PyUnicode_GET_LENGTH(piece) == 0) return false;
        for (Py_ssize_t i = 0; i < PyUnicode_GET_LENGTH(piece); ++i)
            if (!Py_UNICODE_ISSPACE(PyUnicode_READ_CHAR(piece, i))) return false;
        return true;
    }

    const field::Def *fields_ = nullptr;
    size_t nfields_ = 0;
    const Column *columns_ = nullptr;
    size_t ncolumns_ = 0;
    std::vector<const field::Def *> field_at_;  // per column: its field, or null
    // Kept for the life of the process (never released: a layout is static).
    std::vector<PyObject *> format_;         // per column: its format text
    std::vector<PyObject *> defaults_;       // per field: its default text
    PyObject *attr_ = nullptr;               // the open column's name
};

} // namespace card
} // namespace kvtk
