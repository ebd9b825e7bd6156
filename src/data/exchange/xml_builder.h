#pragma once

#include "data/exchange/export_text.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

namespace zembra {

// The XML writer of the exports: QXmlStreamWriter writing compact UTF-8 into
// one byte array, with names written as given ("w:p", "xmlns:w") and every
// text and attribute value cleared of characters XML 1.0 cannot carry.
class XmlBuilder
{
public:
    explicit XmlBuilder(QByteArray *out) : m_writer(out) { m_writer.setAutoFormatting(false); }

    // <?xml version="1.0" encoding="UTF-8"?>, with standalone="yes" when asked.
    void declaration(bool standalone = false)
    {
        if (standalone)
            m_writer.writeStartDocument(QStringLiteral("1.0"), true);
        else
            m_writer.writeStartDocument(QStringLiteral("1.0"));
    }
    void start(const QString &name) { m_writer.writeStartElement(name); }
    void attribute(const QString &name, const QString &value)
    {
        m_writer.writeAttribute(name, exporttext::xmlSafe(value));
    }
    void empty(const QString &name) { m_writer.writeEmptyElement(name); }
    void text(const QString &text)
    {
        if (!text.isEmpty())
            m_writer.writeCharacters(exporttext::xmlSafe(text));
    }
    void textElement(const QString &name, const QString &text)
    {
        start(name);
        this->text(text);
        end();
    }
    void end() { m_writer.writeEndElement(); }
    void finish() { m_writer.writeEndDocument(); }

private:
    QXmlStreamWriter m_writer;
};

} // namespace zembra
