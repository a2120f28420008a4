// In-place writes of one session's comment or descriptor value into its record inside the
// experiment file (E.ktxf), the record found through the session index (E.ktif): count, then
// per session int32 number and int64 record position. Nothing else in the files is rewritten.
//
// A write happens only when the index entry and the record agree (same session number, mark 1).
// Both files lose their read-only mark for the call and get it back afterwards (when they exist).
// Every seek, read and write is checked: false means nothing or not all of the field was
// written, and `why` (when given) says what failed. The setters below change the session object
// only after its field was written, so memory never holds a value the file lacks.
//
// UI thread; the files are open only during one call.
#pragma once

#include "vantor3/model/experiment.h"

#include <cstdint>
#include <string>

// Offset of session n's first descriptor value from the start of its record (4.1 and later:
// the fixed part; older experiments: 102).
std::int64_t SessionValuesOffset(const QVX_Experiment& e);

// The text of session n's first comment value (200 bytes, zero-padded) at its place; for
// experiments of version 4.1 and later / older ones. root ends with a separator.
bool WriteSessionComment(const std::string& root, const QVX_Experiment& e, int n, std::string* why = nullptr);
bool WriteSessionCommentV40(const std::string& root, const QVX_Experiment& e, int n, std::string* why = nullptr);
// Session n's value i: integer int32, number float32, text 30 bytes (first 30 characters,
// zero-padded); a comment-type value writes nothing and counts as written.
bool WriteSessionDescriptorValue(const std::string& root, const QVX_Experiment& e, int n, int i,
                                 std::string* why = nullptr);
bool WriteSessionDescriptorValueV40(const std::string& root, const QVX_Experiment& e, int n, int i,
                                    std::string* why = nullptr);

// The sessions grid's cell edit: value i of session n of the current experiment set from text by
// the value's kind (text and comment as given, integer as a decimal integer, number as a decimal
// number; no digits give 0), written in place and only then taken by the session. False without a
// current experiment, for n or i out of range, or when the write failed (the session keeps its value).
bool SetSessionDescriptorValue(QVX_ExperimentList& list, int n, int i, const std::string& text,
                               std::string* why = nullptr);
// Session n's comment of the current experiment: written in place (by the experiment's version)
// and only then set in the session; false when the write failed (the session keeps its comment).
bool SetSessionComment(QVX_ExperimentList& list, int n, const std::string& text, std::string* why = nullptr);

// Leading decimal integer / number of a text as the grid's conversion reads it ("C" locale;
// leading blanks skipped; no digits give 0).
std::int32_t ParseLeadingInt(const std::string& text);
float ParseLeadingFloat(const std::string& text);
