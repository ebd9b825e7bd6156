// A host with a stand-in App: the App's side of the messenger is open to the
// test, and the App's screen holds a line edit and a button to focus.
#pragma once

#include "app_delegate.h"
#include "main_window.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/method_channel.h"
#include "support/event_wait.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace zembra::test {

// Keeps the window frame of the tests out of the user's settings.
inline std::unique_ptr<QTemporaryDir> useTemporarySettings()
{
    // QSettings objects pick up the path when they are constructed, so this has to run before any
    // are made. QTemporaryDir deletes its folder when destroyed, so the caller keeps the returned
    // pointer for as long as settings may be written.
    auto dir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
    return dir;
}

// Records the host's calls on the App's end of a channel.
class AppEnd
{
public:
    AppEnd(const QString &channelName, ChannelMessenger *messenger)
        : channel(channelName, messenger)
    {
        // The handler captures this, so the object must stay put while the channel can deliver
        // calls. Each call is answered with success, so a host that waits for a reply gets one.
        channel.setMethodCallHandler([this](const MethodCall &call) {
            received.append(call);
            return MethodResult::success();
        });
    }

    MethodResponse call(const QString &method, const QVariant &argument = {})
    {
        std::optional<MethodResponse> response;
        channel.invokeMethod(method, argument, [&](const MethodResponse &r) { response = r; });
        // If no reply comes in time, this records a non-fatal failure and the caller gets a
        // default MethodResponse, so the test runs on.
        EXPECT_TRUE(waitUntil([&] { return response.has_value(); }));
        return response.value_or(MethodResponse{});
    }

    QStringList receivedArguments(const QString &method) const
    {
        // Keeps arrival order and repeats: calls a("x"), b("y"), a("z") give {"x", "z"} for a.
        QStringList arguments;
        for (const MethodCall &call : received) {
            if (call.method == method)
                arguments.append(call.arguments.toString());
        }
        return arguments;
    }

    MethodChannel channel;
    QList<MethodCall> received;
};

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = useTemporarySettings();
        delegate = std::make_unique<AppDelegate>(
            [this](QWidget *hostView, ChannelMessenger *messenger, PlatformPlugins *) -> QWidget * {
                // appMessenger, lineEdit and button stay null until the delegate runs this
                // builder.
                appMessenger = messenger;
                // Parented to hostView, which therefore deletes the whole tree; the fixture's
                // widget pointers own nothing.
                auto *root = new QWidget(hostView);
                auto *layout = new QVBoxLayout(root);
                lineEdit = new QLineEdit(root);
                button = new QPushButton(QStringLiteral("Button"), root);
                button->setFocusPolicy(Qt::StrongFocus);
                layout->addWidget(lineEdit);
                layout->addWidget(button);
                return root;
            });
    }

    void TearDown() override
    {
        delegate.reset();
        settle();
    }

    QMenuBar *menuBar() const { return delegate->mainWindow()->menuBar(); }

    void focus(QWidget *widget)
    {
        // A widget gets keyboard focus only in the active window, so activation comes first.
        QApplication::setActiveWindow(delegate->mainWindow());
        widget->setFocus(Qt::OtherFocusReason);
        // A fatal assertion leaves only this helper; the calling test continues unless it checks
        // for the failure.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == widget; }));
    }

    // Declared before delegate, so it is destroyed after it and the folder outlasts the window.
    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<AppDelegate> delegate;
    ChannelMessenger *appMessenger = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *button = nullptr;
};

} // namespace zembra::test
