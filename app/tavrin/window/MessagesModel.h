// The IDE's compiler messages as a Qt list model: one row per message, asked of the IDE one row
// at a time, so that a view costs what is in sight, with 10 messages as with 100,000. Rows that
// arrive during a compile are inserted at the end; a new list (another compile, a filtering
// anew, the peek switched) resets the model. A text to find narrows the rows to those that hold
// it: the model keeps their places itself, as a proxy model in between would cost a lookup for
// every row each time the view lays the list out.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QString>
#include <cstddef>
#include <vector>

#include "host/CompilerMessages.h"

class TIde;

// What a row is, shown by a glyph and a style that both read without colour.
enum TMessageKind { mkOther, mkWarning, mkError, mkHidden, mkAccepted };

class TMessagesModel final : public QAbstractListModel {
public:
  // Beside Qt's roles: the row's text as the IDE shows it (without the glyph), its TMessageKind,
  // and its message's index in the IDE's log (-1 for the IDE's own lines).
  enum TRole { TextRole = Qt::UserRole + 1, KindRole, IndexRole };

  explicit TMessagesModel(TIde& Ide, QObject* Parent = nullptr) : QAbstractListModel(Parent), FIde(Ide) {}

  // Catches up with the IDE: rows added at the end, or the whole list anew. True when it was
  // anew (the view's current row is then gone).
  bool Sync(bool Peek);
  bool Peek() const noexcept { return FPeek; }
  // The font the rows are drawn in; warnings bold, hidden ones italic, on top of it.
  void SetFont(const QFont& Font) { FFont = Font; }
  // Only the rows whose text holds Text, whatever the case; every row for an empty one.
  void SetFilter(const QString& Text);

  int rowCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

  // The message on the model's row Row (after the filter).
  TShownMessage Row(int Row) const;
  TMessageKind KindOf(const TShownMessage& Shown) const;
  // The place of the IDE's message Index among all the rows (the filter aside), or -1 where it
  // does not show; how many of those there are; and the model's row of such a place, or -1
  // where the filter leaves it out.
  int RowOfMessage(int Index) const;
  int AllRows() const noexcept { return static_cast<int>(FCount); }
  int FilteredRow(int AllRow) const;
  // The glyph a kind is shown with.
  static QString Glyph(TMessageKind Kind);

private:
  // How many rows the IDE has now: its messages and, once a compile has ended, how it ended.
  std::size_t IdeCount() const;
  TShownMessage AllRow(std::size_t Row) const;
  bool Filtered() const noexcept { return !FFilter.isEmpty(); }
  bool Matches(std::size_t AllRow) const;
  // The filter's places among all the rows, from From on, appended to FMatches.
  void FindMatches(std::size_t From);

  TIde& FIde;
  QFont FFont;
  bool FPeek = false;
  bool FEver = false;
  unsigned FVersion = 0;
  std::size_t FCount = 0;  // every row, the filter aside
  QString FFilter;
  std::vector<int> FMatches;  // with a filter: the places of the rows it lets through, ascending
  bool FOutcome = false;      // the last row is how the compile ended
};
