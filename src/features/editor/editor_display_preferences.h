#pragma once

#include <QObject>
#include <QString>

#include <span>

namespace zembra {

class EditorSectionWindow;
class LibraryDatabase;

// How the editors lay out their text (line height, space between
// paragraphs, text scale), kept in the library so every book opens with
// them. Only the listed values are accepted; a stored value that is not one
// of them reads as the default.
class EditorDisplayPreferences : public QObject
{
    Q_OBJECT

public:
    EditorDisplayPreferences(LibraryDatabase &library, EditorSectionWindow &window, QObject *parent = nullptr);

    double lineHeight() const { return _lineHeight; }
    double paragraphSpacing() const { return _paragraphSpacing; }
    double textScale() const { return _textScale; }

    // Reads the stored values; a failure is told and the defaults stay.
    void load();
    // A new value shows at once and is then stored; a store failure is told.
    void setLineHeight(double value);
    void setParagraphSpacing(double value);
    void setTextScale(double value);

signals:
    void changed();

private:
    void set(double value, std::span<const double> accepted, double &field, const QString &key);

    LibraryDatabase &_library;
    EditorSectionWindow &_window;
    double _lineHeight;
    double _paragraphSpacing;
    double _textScale;
};

} // namespace zembra
