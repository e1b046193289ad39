#include "FolderTreeView.h"

#include <algorithm>

#include <QHeaderView>

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent) {}

void FolderTreeView::setTopGap(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == gap) return;
    gap = pixels;
    updateGeometries();
}

void FolderTreeView::updateGeometries() {
    // The base sets the top margin to the header's height, also when a resize it causes calls
    // this again; the margin set here is always the same, so such calls end at once.
    QTreeView::updateGeometries();
    setViewportMargins(0, headerHeight() + gap, 0, 0);
}

int FolderTreeView::headerHeight() const {
    const QHeaderView* bar = header();
    if (bar->isHidden()) return 0;
    return std::min(std::max(bar->minimumHeight(), bar->sizeHint().height()), bar->maximumHeight());
}
