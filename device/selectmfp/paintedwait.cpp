#include "device/selectmfp/paintedwait.h"

#include <QEventLoop>
#include <QMetaObject>

#include <thread>

void RunWhileWindowsPaint(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        // Queued: delivered by the loop once it runs, even when the work ended before it began.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}
