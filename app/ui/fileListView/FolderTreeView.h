#pragma once

#include <QTreeView>

// The folder chooser's tree: a QTreeView that can leave empty space above its first row, so that
// a row may keep its place when rows above it go while the tree cannot scroll up any further.
class FolderTreeView : public QTreeView {
    Q_OBJECT

  public:
    explicit FolderTreeView(QWidget* parent = nullptr);

    // Pixels of empty space above the first row; 0 at first, never below 0.
    int topGap() const { return gap; }
    void setTopGap(int pixels);

  protected:
    void updateGeometries() override;

  private:
    // The top margin the base gives the header, as it computes it.
    int headerHeight() const;

    int gap = 0;
};
