/* Printing arrays as text, and array files.

   The text of an array is its name on one line, its four extents as
   "[d0 d1 d2 d3]", then its values, each in a field of precision + 6
   characters (right-aligned) followed by one blank: one line per run along
   one dimension, and one empty line after each matrix and each higher block,
   except that a text of a single line (every shown extent after the first is
   1) has no empty line. Floating values are in fixed-point notation with
   `precision` decimals; integer and b8 values are whole numbers, without
   decimals. A complex value is "(re,im)", each part with `precision`
   decimals; the field holds only its "(", so the rest follows unpadded and
   complex columns do not line up. An array without elements shows "<empty>"
   instead of values. Transposed, each line holds one row of a matrix (values
   along dimension 1); otherwise each line holds one column. A precision
   above 1074 (every f64 value is exact in 1074 decimals) is refused with
   QL_ERR_INVALID_ARGUMENT (202).

   An array file holds any number of arrays, each in a record under a text
   key, in the order they were saved: a 5-byte header (version byte 1 and a
   signed 32-bit record count), then per record the key length (int32), the
   key bytes, the record size (int64: 33 + data bytes), the ql_dtype byte,
   the four extents (int64 each) and the elements in column-major order; all
   little-endian, no padding. A file that does not have this layout is
   refused with 202 and nothing is read past its end. */
#ifndef QL_IO_H
#define QL_IO_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the text of arr to standard output, transposed, with precision 4
   and the name "No Name Array", after what the program's own streams hold:
   what it wrote earlier with printf (stdout is flushed first) or through
   std::cout comes before the text, also after
   std::ios::sync_with_stdio(false). In C++ the text goes where std::cout
   goes: a program that gave std::cout another buffer (its rdbuf) receives
   it there. A text that cannot be written (standard output on a full disk,
   a pipe whose reader has gone with SIGPIPE ignored, a std::cout whose
   buffer fails) is refused with QL_ERR_RUNTIME (103) and the system's
   reason; a write to standard output that a signal interrupts goes on with
   the rest. */
QL_API ql_err ql_print_array(ql_array arr);

/* The same under the name exp (not null) with the given precision. */
QL_API ql_err ql_print_array_gen(const char *exp, const ql_array arr, const int precision);

/* The same text, transposed or not, as a new NUL-terminated string stored in
 *output; the caller frees it with ql_free_host. */
QL_API ql_err ql_array_to_string(char **output, const char *exp, const ql_array arr,
                                 const int precision, const bool transpose);

/* Saves arr under key (not null; may be empty) into the file: with append the
   record follows those already there (a missing or empty file is started),
   otherwise the file is created or emptied first, whatever it held (a file
   that is not an array file too), and holds this record alone. *index
   receives the new record's position. With append, an existing file that is
   not an array file is refused (202) and not changed; a failed write is an
   error whose text names the file and the system's reason, and the file
   keeps its earlier records. Without append the file is written beside the
   old one and takes its place once complete, as ql_save_image's are.

   Saves of one file from several threads or processes at once take turns
   through an advisory lock on the file (fcntl's open file description
   locks): an append waits while another append holds the file, or while a
   save without append is putting its new file in the file's place, and then
   appends to the file the name leads to. So every append that answers 0 is
   in the file, after the records counted before it, until a later save
   without append replaces the file; no earlier record is lost, and a
   missing file that several appends start at once holds all their records.
   A save without append replaces the file whole, with its one record,
   between appends. Readers take no lock: they see the records counted when
   they read the header. On a file system without such locks (the system
   answers ENOLCK or EOPNOTSUPP) saves go on without them: appends of one
   thread at a time keep every record, while appends from several at once
   can then overwrite one another. */
QL_API ql_err ql_save_array(int *index, const char *key, const ql_array arr, const char *filename,
                            const bool append);

/* The record at position index as a new array. An index at or past the
   number of records: 204. */
QL_API ql_err ql_read_array_index(ql_array *out, const char *filename, const unsigned index);

/* The first record whose key equals key exactly, as a new array; 201 when
   no record has it. */
QL_API ql_err ql_read_array_key(ql_array *out, const char *filename, const char *key);

/* The position of the first record whose key equals key, or -1. */
QL_API ql_err ql_read_array_key_check(int *index, const char *filename, const char *key);

#ifdef __cplusplus
}
#endif

#endif
