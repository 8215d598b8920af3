#include "masters/ui/ZelborMstViewMei.h"

#include <QApplication>

namespace zelbor::masters {

namespace {
const QString windowName = QStringLiteral("ZelborMstViewMei");
}

ZelborMstViewMei* ZelborMstViewMei::openWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == windowName && window->isVisible())
            return qobject_cast<ZelborMstViewMei*>(window);
    }
    return nullptr;
}

void ZelborMstViewMei::CloseIfOpen() {
    if (auto* window = openWindow())
        window->close();
}

ZelborMstViewMei* ZelborMstViewMei::Display(Mode mode, QWidget& caller, MasterPickTarget& target) {
    auto* window = openWindow();
    if (!window)
        window = new ZelborMstViewMei;
    window->serve(mode, caller, target);
    window->show();
    window->raise();
    return window;
}

ZelborMstViewMei::ZelborMstViewMei() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(windowName);
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ参照"));
    setAttribute(Qt::WA_DeleteOnClose);
}

void ZelborMstViewMei::serve(Mode mode, QWidget& caller, MasterPickTarget& target) {
    mode_ = mode;
    caller_ = &caller;
    target_ = &target;
}

MasterPickTarget* ZelborMstViewMei::target() const {
    return caller_ ? target_ : nullptr;
}

} // namespace zelbor::masters
