/*
 * Answers a view's questions row by row from the IDE and keeps for itself just a row count, the
 * list version and the places the filter lets through. Sync compares these with the IDE's state
 * and either resets the model or announces the rows that changed or arrived; data and Row then
 * translate a model row through FMatches and fetch its message afresh. What rowCount reports may
 * change only between a begin and an end call, so FCount and FMatches have to move in step with
 * those calls.
 */
#include "app/tavrin/window/MessagesModel.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <algorithm>

#include "host/Ide.h"

std::size_t TMessagesModel::IdeCount() const {
  return FIde.ShownMessageCount(FPeek) + (FIde.CompileOutcome().empty() ? 0 : 1);
}

bool TMessagesModel::Sync(bool Peek) {
  const std::size_t Kept = FIde.ShownMessageCount(Peek);
  const bool Outcome = !FIde.CompileOutcome().empty();
  // FCount less the outcome row is the number of messages shown so far: with FCount 5 and an
  // outcome, 4, so a Kept of 3 means that rows went away and calls for a reset. FEver forces the
  // first reset, as the starting values could match the IDE's by chance. Past this test Now is at
  // least FCount, so the code below need not handle a shrinking list.
  if (!FEver || FVersion != FIde.MessagesListVersion() || FPeek != Peek || Kept < FCount - (FOutcome ? 1 : 0) ||
      (FOutcome && !Outcome)) {
    beginResetModel();
    FEver = true;
    FVersion = FIde.MessagesListVersion();
    FPeek = Peek;
    FCount = Kept + (Outcome ? 1 : 0);
    FOutcome = Outcome;
    FMatches.clear();
    if (Filtered()) FindMatches(0);
    endResetModel();
    return true;
  }
  const std::size_t Now = Kept + (Outcome ? 1 : 0);
  FOutcome = Outcome;
  if (!Filtered()) {
    // The last row may have changed its text: the count line does until the compile ends.
    if (FCount > 0) {
      // An outcome row can also turn into a message here: 4 messages and an outcome (FCount 5)
      // that become 6 and an outcome leave place 4 with a new text, and places 5 and 6 are
      // inserted.
      const QModelIndex Last = index(static_cast<int>(FCount) - 1);
      emit dataChanged(Last, Last);
    }
    if (Now > FCount) {
      beginInsertRows({}, static_cast<int>(FCount), static_cast<int>(Now) - 1);
      FCount = Now;
      endInsertRows();
    }
    return false;
  }
  // The same with the filter: the last row may now hold the text or no longer hold it.
  if (FCount > 0) {
    const int Last = static_cast<int>(FCount) - 1;
    const bool Had = !FMatches.empty() && FMatches.back() == Last;
    const bool Has = Matches(FCount - 1);
    // At is the last row's place in FMatches, or where it would go. With matches {0, 4} and Last 4
    // it is 1; with {0, 2} and Last 4 it is 2, the end. Last is the greatest place known so far,
    // so adding it at the back keeps FMatches ascending.
    const int At = static_cast<int>(FMatches.size()) - (Had ? 1 : 0);
    if (Had && Has) {
      emit dataChanged(index(At), index(At));
    } else if (Had) {
      beginRemoveRows({}, At, At);
      FMatches.pop_back();
      endRemoveRows();
    } else if (Has) {
      beginInsertRows({}, At, At);
      FMatches.push_back(Last);
      endInsertRows();
    }
  }
  if (Now > FCount) {
    const std::size_t Before = FMatches.size();
    const std::size_t From = FCount;
    // FindMatches stops at FCount, so the new count has to be set before the search.
    FCount = Now;
    std::vector<int> Found;
    // FindMatches appends to FMatches, but the view must not see new rows before beginInsertRows.
    // The swaps let it fill an empty vector and then put the old matches back. With 2 matches
    // before and 3 found, rows 2 to 4 are announced.
    Found.swap(FMatches);
    FindMatches(From);
    Found.swap(FMatches);
    if (!Found.empty()) {
      beginInsertRows({}, static_cast<int>(Before), static_cast<int>(Before + Found.size()) - 1);
      FMatches.insert(FMatches.end(), Found.begin(), Found.end());
      endInsertRows();
    }
  }
  return false;
}

void TMessagesModel::SetFilter(const QString& Text) {
  // A reset costs the view its current row, so the same text again must not cause one.
  if (Text == FFilter) return;
  beginResetModel();
  FFilter = Text;
  FMatches.clear();
  if (Filtered()) FindMatches(0);
  endResetModel();
}

bool TMessagesModel::Matches(std::size_t Row) const {
  return QString::fromStdString(AllRow(Row).Text).contains(FFilter, Qt::CaseInsensitive);
}

void TMessagesModel::FindMatches(std::size_t From) {
  for (std::size_t Row = From; Row < FCount; ++Row)
    if (Matches(Row)) FMatches.push_back(static_cast<int>(Row));
}

int TMessagesModel::rowCount(const QModelIndex& Parent) const {
  // A valid parent is a row of this flat list, and rows have no children.
  if (Parent.isValid()) return 0;
  return Filtered() ? static_cast<int>(FMatches.size()) : static_cast<int>(FCount);
}

TShownMessage TMessagesModel::AllRow(std::size_t Row) const {
  if (Row >= FCount) return {};
  const std::size_t Kept = FIde.ShownMessageCount(FPeek);
  // The outcome stands right after the messages, and -1 marks it as a line without a message in
  // the log.
  if (Row >= Kept) return TShownMessage{FIde.CompileOutcome(), false, -1};
  return FIde.ShownMessageAt(Row, FPeek);
}

TShownMessage TMessagesModel::Row(int Row) const {
  if (Row < 0 || Row >= rowCount()) return {};
  return AllRow(static_cast<std::size_t>(Filtered() ? FMatches[static_cast<std::size_t>(Row)] : Row));
}

// The binary search relies on FMatches being ascending: with {2, 5, 9}, place 5 gives row 1 and
// place 6 gives -1.
int TMessagesModel::FilteredRow(int AllRow) const {
  if (AllRow < 0 || static_cast<std::size_t>(AllRow) >= FCount) return -1;
  if (!Filtered()) return AllRow;
  const auto At = std::lower_bound(FMatches.begin(), FMatches.end(), AllRow);
  return At != FMatches.end() && *At == AllRow ? static_cast<int>(At - FMatches.begin()) : -1;
}

TMessageKind TMessagesModel::KindOf(const TShownMessage& Shown) const {
  // Accepted and hidden go before the text, so a hidden warning is mkHidden. An outcome line
  // (index -1) can be an error but not a warning, even when its text holds "Warning:".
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
      // The IDE's own lines, with an index below 0, are bold as well; an empty text stays plain.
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
