#pragma once

// The numbers and texts that recordset and workspace calls take: open types, open
// options, field binding options and the compaction locale. The values are the ones the
// system's code passes; only what it uses is here.

#include "platform/kernel/WinTypes.h"

// Open types. Only dynasets are offered: a set of record keys fixed at open and requery,
// whose records are read fresh from the table as the recordset moves.
constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
constexpr int dbOpenSnapshot = 4;
// Open() without a type uses the recordset's m_nDefaultType.
constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;

// Field binding options of the DFX_ calls. A cached field keeps a copy of its value when
// an addition starts, so that a changed member is found dirty without SetFieldDirty.
constexpr DWORD AFX_DAO_DISABLE_FIELD_CACHE = 0x0;
constexpr DWORD AFX_DAO_ENABLE_FIELD_CACHE = 0x1;

// Reserved sizes of the DFX_Text and DFX_LongBinary calls. They are hints only: text and
// long binary values of any length are read and written whole.
constexpr int AFX_DAO_TEXT_DEFAULT_SIZE = 255;
constexpr DWORD AFX_DAO_LONGBINARY_DEFAULT_SIZE = 32768;

// The general sort order in code page 1252. SQLite compares text by bytes and keeps no
// locale in the file, so compaction accepts and ignores it.
inline constexpr char dbLangGeneral[] = ";LANGID=0x0409;CP=1252;COUNTRY=0";
