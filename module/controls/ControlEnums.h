// The enumerations the framework's controls publish.
#pragma once

#include <QObject>

namespace corvane::controls {
Q_NAMESPACE

// Side of its control on which a captioned edit's label sits.
enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
Q_ENUM_NS(TLabelPosition)

// Side of its control on which a TDBLabel sits.
enum TPos { psTop, psLeft, psRight, psBottom };
Q_ENUM_NS(TPos)

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)

enum TLeftRight { taLeftJustify, taRightJustify };
Q_ENUM_NS(TLeftRight)

enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

// Which part a range selection panel shows: the "from ... to ..." range, the list of values, or the
// one the user ticks.
enum TSelectStyle { sp_Range, sp_Discrete, sp_UserChoice };
Q_ENUM_NS(TSelectStyle)

// Whether a range selection panel removes repeated values from its list.
enum TCheckDuplicate { cd_None, cd_CheckCase, cd_CaseInsensitive };
Q_ENUM_NS(TCheckDuplicate)

// How the two ends of a range compare.
enum TValueType { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
Q_ENUM_NS(TValueType)

} // namespace corvane::controls
