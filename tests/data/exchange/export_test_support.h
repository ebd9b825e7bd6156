#pragma once

// Second readers for the exported packages: libzip reads the archive back and
// QXmlStreamReader parses each XML part into a small tree the tests query.

#include "data/exchange/manuscript_document.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <memory>
#include <vector>

namespace zembra::testing {

struct ZipEntry
{
    QString name;
    QByteArray data;
    quint16 compression = 0; // ZIP_CM_STORE or ZIP_CM_DEFLATE
    quint32 mode = 0;        // Unix file mode from the external attributes
};

// Every entry of the archive in the order stored; fails the test when the
// bytes are no readable archive.
inline std::vector<ZipEntry> readZip(const QByteArray &bytes)
{
    std::vector<ZipEntry> entries;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        ADD_FAILURE() << "not a readable archive: " << zip_error_strerror(&error);
        if (source)
            zip_source_free(source);
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(index), 0, &stat);
        ZipEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.compression = stat.comp_method;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, zip_uint64_t(index), 0, &system, &attributes);
        entry.mode = attributes >> 16;
        entry.data.resize(qsizetype(stat.size));
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(zip_fread(file, entry.data.data(), stat.size), zip_int64_t(stat.size));
            zip_fclose(file);
        }
        entries.push_back(std::move(entry));
    }
    zip_close(zip);
    return entries;
}

inline QStringList entryNames(const std::vector<ZipEntry> &entries)
{
    QStringList names;
    for (const ZipEntry &entry : entries)
        names << entry.name;
    return names;
}

inline QByteArray entryData(const std::vector<ZipEntry> &entries, const QString &name)
{
    for (const ZipEntry &entry : entries) {
        if (entry.name == name)
            return entry.data;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// One element of a parsed XML part: its qualified name, attributes in order,
// its own character data and its children.
struct XmlElement
{
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    QString text;
    std::vector<XmlElement> children;

    QString attribute(const QString &attributeName) const
    {
        for (const auto &[key, value] : attributes) {
            if (key == attributeName)
                return value;
        }
        return {};
    }
    bool hasAttribute(const QString &attributeName) const
    {
        for (const auto &[key, value] : attributes) {
            if (key == attributeName)
                return true;
        }
        return false;
    }
    QStringList attributeNames() const
    {
        QStringList names;
        for (const auto &[key, value] : attributes)
            names << key;
        return names;
    }
    QStringList childNames() const
    {
        QStringList names;
        for (const XmlElement &child : children)
            names << child.name;
        return names;
    }
    const XmlElement *child(const QString &childName) const
    {
        for (const XmlElement &element : children) {
            if (element.name == childName)
                return &element;
        }
        return nullptr;
    }
    // Every descendant with the name, in document order.
    std::vector<const XmlElement *> all(const QString &descendantName) const
    {
        std::vector<const XmlElement *> found;
        std::function<void(const XmlElement &)> walk = [&](const XmlElement &element) {
            for (const XmlElement &inner : element.children) {
                if (inner.name == descendantName)
                    found.push_back(&inner);
                walk(inner);
            }
        };
        walk(*this);
        return found;
    }
    // All character data below this element, in order.
    QString allText() const
    {
        QString result = text;
        for (const XmlElement &inner : children)
            result += inner.allText();
        return result;
    }
};

// Parses a part with a namespace-aware reader; a part that is not well-formed
// (or declares an undeclared prefix) fails the test. The result is a pseudo
// root whose one child is the document element.
inline XmlElement parseXml(const QByteArray &bytes)
{
    XmlElement root;
    std::vector<XmlElement *> stack{&root};
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlElement element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                element.attributes.emplace_back(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                                                declaration.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
            stack.back()->children.push_back(std::move(element));
            stack.push_back(&stack.back()->children.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            stack.back()->text += reader.text();
            break;
        case QXmlStreamReader::DTD:
            ADD_FAILURE() << "a DTD in an exported part";
            break;
        default:
            break;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber()
                                    << " column " << reader.columnNumber();
    return root;
}

// Image bytes in a format Qt writes ("PNG", "JPEG", "BMP", "WEBP", "GIF" needs
// a hand-made file: Qt reads GIF but does not write it).
inline QByteArray imageBytes(const char *format, int width = 4, int height = 3)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 by 1 GIF.
inline QByteArray gifBytes()
{
    return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

inline BookImageAsset imageAsset(qint64 id, const QByteArray &data, const QString &mimeType, int width = 4,
                                 int height = 3)
{
    BookImageAsset asset;
    asset.id = id;
    asset.name = QStringLiteral("image %1").arg(id);
    asset.mimeType = mimeType;
    asset.data = data;
    asset.width = width;
    asset.height = height;
    return asset;
}

inline ManuscriptSection section(const QString &title, const QString &text, int level = 1, bool includeTitle = true,
                                 bool startsOnNewPage = false)
{
    return ManuscriptSection{.title = title, .level = level, .text = text, .includeTitle = includeTitle,
                             .startsOnNewPage = startsOnNewPage};
}

// Headings inside section texts: a chapter, a part > chapter > scene, a
// section whose title is not printed and one deep enough to reach the last
// level. Every printed heading, titles and text headings alike, appears once
// in `outline` with the level it must carry: a text heading ranks below its
// section's title by its own level, up to level 6.
struct HeadingLevelsFixture
{
    ManuscriptDocument document;
    std::vector<std::pair<QString, int>> outline;
};

inline HeadingLevelsFixture headingLevelsFixture()
{
    HeadingLevelsFixture fixture;
    fixture.document.title = QStringLiteral("Headings");
    fixture.document.sections = {
        section(QStringLiteral("Chapter"), QStringLiteral("# Heading\n\nText.\n\n## Sub\n\nMore.")),
        section(QStringLiteral("Part"), QString()),
        section(QStringLiteral("Chapter in part"), QStringLiteral("Intro."), 2),
        section(QStringLiteral("Scene"), QStringLiteral("# Scene heading\n\n## Scene sub"), 3),
        section(QStringLiteral("Untitled"), QStringLiteral("# Loose heading"), 2, false),
        section(QStringLiteral("Deep"), QStringLiteral("# Deep heading\n\n### Deeper"), 5),
    };
    fixture.outline = {
        {QStringLiteral("Chapter"), 1},         {QStringLiteral("Heading"), 2},
        {QStringLiteral("Sub"), 3},             {QStringLiteral("Part"), 1},
        {QStringLiteral("Chapter in part"), 2}, {QStringLiteral("Scene"), 3},
        {QStringLiteral("Scene heading"), 4},   {QStringLiteral("Scene sub"), 5},
        // Below where the untitled section's title would stand.
        {QStringLiteral("Loose heading"), 3},   {QStringLiteral("Deep"), 5},
        {QStringLiteral("Deep heading"), 6},    {QStringLiteral("Deeper"), 6},
    };
    return fixture;
}

} // namespace zembra::testing
