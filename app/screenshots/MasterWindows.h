#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zelbor::screenshots {

using SaveShot = std::function<void(QWidget& window, const QString& name)>;

// The windows of the "ﾏｽﾀｰ編集(&M)" menu on the demo installation, each filled as a person
// would have it before pressing OK, named after its class.
void shootMasterWindows(const SaveShot& save);

} // namespace zelbor::screenshots
