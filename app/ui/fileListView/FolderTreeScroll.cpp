#include "FolderTreeScroll.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include "FolderTreeView.h"

FolderTreeScroll::FolderTreeScroll(FolderTreeView* tree, QFileSystemModel* model,
                                   QSortFilterProxyModel* proxy, const QString& startFolder)
    : QObject(tree), tree(tree), model(model), proxy(proxy) {
    if (!startFolder.isEmpty()) start = model->filePath(model->index(startFolder));
    connect(model, &QFileSystemModel::directoryLoaded, this, &FolderTreeScroll::keepStartInView);
    tree->viewport()->setMouseTracking(true);
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    // The user's scroll, by the bar or the wheel, takes the empty space above the rows away.
    connect(tree->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        this->tree->setTopGap(0);
        userInput();
    });
    // The tree is laid out anew after each change: the anchor is put back where it was.
    for (auto after : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(proxy, after, this, &FolderTreeScroll::keepAnchor);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &FolderTreeScroll::keepAnchor);
    connect(tree, &QTreeView::expanded, this, &FolderTreeScroll::keepAnchor);
    connect(tree, &QTreeView::collapsed, this, &FolderTreeScroll::keepAnchor);
}

bool FolderTreeScroll::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            userInput();
            break;
        case QEvent::MouseMove:
            noteAnchor();
            break;
        default:
            break;
    }
    return false;
}

void FolderTreeScroll::keepStartInView(const QString& loaded) {
    if (userScrolls || start.isEmpty()) return;
    const QString within = loaded.endsWith('/') ? loaded : loaded + '/';
    if (loaded != start && !start.startsWith(within)) return;
    tree->scrollTo(proxy->mapFromSource(model->index(start)), QAbstractItemView::EnsureVisible);
}

void FolderTreeScroll::userInput() {
    userScrolls = true;
    noteAnchor();
    // Again once the input has been handled: it may have scrolled the tree.
    QMetaObject::invokeMethod(this, &FolderTreeScroll::noteAnchor, Qt::QueuedConnection);
}

void FolderTreeScroll::noteAnchor() {
    if (!userScrolls) return;
    const QPoint pointer = tree->viewport()->mapFromGlobal(QCursor::pos());
    QModelIndex at =
        tree->viewport()->rect().contains(pointer) ? tree->indexAt(pointer) : QModelIndex();
    if (!at.isValid()) at = tree->indexAt(QPoint(0, 0));
    anchor = at;
    anchorTop = anchorY();
}

void FolderTreeScroll::keepAnchor() {
    if (!userScrolls || !anchor.isValid()) return;
    if (anchorDrift() > 0) tree->setTopGap(tree->topGap() - anchorDrift());
    if (anchorDrift() != 0) scrollBy(anchorDrift());
    if (anchorDrift() != 0) tree->setTopGap(tree->topGap() - anchorDrift());
}

int FolderTreeScroll::anchorY() const {
    // visualRect() lays the tree out first, so the top is the one after the change; the viewport
    // lies below the empty space.
    return tree->viewport()->y() + tree->visualRect(anchor).top();
}

int FolderTreeScroll::anchorDrift() const { return anchorY() - anchorTop; }

void FolderTreeScroll::scrollBy(int pixels) {
    QScrollBar* bar = tree->verticalScrollBar();
    const int step = tree->verticalScrollMode() == QAbstractItemView::ScrollPerPixel
                         ? 1
                         : std::max(1, tree->visualRect(anchor).height());
    bar->setValue(bar->value() + pixels / step);
}
