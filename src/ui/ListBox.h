#pragma once

#include <QListWidget>

// An unsorted single-selection list of text lines whose one notion of "the selected position"
// is the selected line (-1 for none), never Qt's current row: the view makes a row current on
// its own when it gains focus, and that must not count as a click. Once a line is selected the
// user cannot take the selection away (Ctrl+click, Ctrl+Space, a click or a drag below the last
// line), as with a plain list box. A list with the keyboard focus shows it with a frame.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    using QListWidget::QListWidget;

    int ListIndex() const;
    // Selects the line from code; the selection signal runs the click handler, as a user's
    // click does.
    void SetListIndex(int position);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
