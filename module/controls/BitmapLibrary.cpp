/*
 * Loads button pictures and named bitmaps from the Qt resource path :/bitmaps/, registering the
 * controls resource once before the first load.
 */
#include "module/controls/BitmapLibrary.h"

#include <QFile>
#include <QPixmap>
#include <QString>

// The resources live in a static library: register them before the first use.
static void InitControlResources() { Q_INIT_RESOURCE(controls); }

namespace corvane::controls {

namespace {
constexpr int kMaxBmpId = 47;

void EnsureResources() {
    // The function-local static runs the registration only on the first call, even with several
    // loaders.
    static const bool done = [] {
        InitControlResources();
        return true;
    }();
    (void)done;
}

QString PathOf(const QString& name) { return QStringLiteral(":/bitmaps/") + name; }
} // namespace

int GetMaxBmpID() { return kMaxBmpId; }

bool LoadBmp(QPixmap& bitmap, int index) {
    EnsureResources();
    // Numbers outside 1 to 47 fail at once, leaving bitmap as it was.
    if (index <= 0 || index > kMaxBmpId) {
        return false;
    }
    const QString path = PathOf(QString::number(index));
    if (!QFile::exists(path)) {
        return false;
    }
    // Loads into a temporary so a failed load leaves the caller's bitmap unchanged.
    QPixmap picture;
    if (!picture.load(path)) {
        return false;
    }
    bitmap = picture;
    return true;
}

QPixmap LoadModuleBitmap(const QString& name) {
    EnsureResources();
    QPixmap picture;
    // A load failure is ignored and yields a null pixmap.
    picture.load(PathOf(name));
    return picture;
}

} // namespace corvane::controls
