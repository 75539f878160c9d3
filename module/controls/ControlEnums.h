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

} // namespace corvane::controls
