#include "app/tavrin/window/MessagesModel.h"

#include <QBrush>
#include <QFont>
#include <QPalette>

#include "host/Ide.h"

std::size_t TMessagesModel::IdeCount() const {
  return FIde.ShownMessageCount(FPeek) + (FIde.CompileOutcome().empty() ? 0 : 1);
}

bool TMessagesModel::Sync(bool Peek) {
  const std::size_t Kept = FIde.ShownMessageCount(Peek);
  const bool Outcome = !FIde.CompileOutcome().empty();
  if (!FEver || FVersion != FIde.MessagesListVersion() || FPeek != Peek || Kept < FCount - (FOutcome ? 1 : 0) ||
      (FOutcome && !Outcome)) {
    beginResetModel();
    FEver = true;
    FVersion = FIde.MessagesListVersion();
    FPeek = Peek;
    FCount = Kept + (Outcome ? 1 : 0);
    FOutcome = Outcome;
    endResetModel();
    return true;
  }
  const std::size_t Now = Kept + (Outcome ? 1 : 0);
  // The last row may have changed its text: the count line does until the compile ends.
  if (FCount > 0) {
    const QModelIndex Last = index(static_cast<int>(FCount) - 1);
    FOutcome = Outcome;
    emit dataChanged(Last, Last);
  }
  if (Now > FCount) {
    beginInsertRows({}, static_cast<int>(FCount), static_cast<int>(Now) - 1);
    FCount = Now;
    FOutcome = Outcome;
    endInsertRows();
  }
  return false;
}

int TMessagesModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FCount);
}

TShownMessage TMessagesModel::Row(int Row) const {
  if (Row < 0 || static_cast<std::size_t>(Row) >= FCount) return {};
  const std::size_t Kept = FIde.ShownMessageCount(FPeek);
  if (static_cast<std::size_t>(Row) >= Kept) return TShownMessage{FIde.CompileOutcome(), false, -1};
  return FIde.ShownMessageAt(static_cast<std::size_t>(Row), FPeek);
}

TMessageKind TMessagesModel::KindOf(const TShownMessage& Shown) const {
  if (Shown.Accepted) return mkAccepted;
  if (Shown.Hidden) return mkHidden;
  const std::string& Text = Shown.Text;
  if (Text.find("Error:") != std::string::npos || Text.find("Fatal:") != std::string::npos) return mkError;
  if (Shown.Index >= 0 && Text.find("Warning:") != std::string::npos) return mkWarning;
  return mkOther;
}

int TMessagesModel::RowOfMessage(int Index) const {
  if (Index < 0) return -1;
  return FIde.ShownMessageRow(static_cast<std::size_t>(Index), FPeek);
}

QString TMessagesModel::Glyph(TMessageKind Kind) {
  switch (Kind) {
    case mkOther:
      return QStringLiteral("  ");
    case mkWarning:
      return QString::fromUtf8("\u25B2 ");  // a triangle
    case mkError:
      return QString::fromUtf8("\u2716 ");  // a cross
    case mkHidden:
      return QString::fromUtf8("\u25CB ");  // a ring: there, but not shown
    case mkAccepted:
      return QString::fromUtf8("\u2713 ");  // a tick
  }
  return {};
}

QVariant TMessagesModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount()) return {};
  const TShownMessage Shown = Row(Index.row());
  const TMessageKind Kind = KindOf(Shown);
  switch (Role) {
    case Qt::DisplayRole:
      return Glyph(Kind) + QString::fromStdString(Shown.Text);
    case TextRole:
      return QString::fromStdString(Shown.Text);
    case KindRole:
      return static_cast<int>(Kind);
    case IndexRole:
      return Shown.Index;
    case Qt::FontRole: {
      QFont Font = FFont;
      if (Kind == mkWarning || Kind == mkError || (Shown.Index < 0 && !Shown.Text.empty())) Font.setBold(true);
      if (Kind == mkHidden || Kind == mkAccepted) Font.setItalic(true);
      return Font;
    }
    case Qt::ForegroundRole:
      if (Kind == mkHidden || Kind == mkAccepted) return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
      if (Kind == mkError) return QBrush(QColor(0xB0, 0x00, 0x20));
      return {};
    case Qt::ToolTipRole:
      return QString::fromStdString(Shown.Text);
    default:
      return {};
  }
}
