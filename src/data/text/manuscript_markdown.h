#pragma once

// The Markdown steps of reading stored text, for code that needs the parsed
// Markdown tree between them. Everything else calls ManuscriptFormatting::parse.

#include "data/text/manuscript_text_model.h"

#include <QList>
#include <QString>
#include <memory>

struct cmark_node;

namespace zembra {

class ManuscriptMarkdown
{
public:
    // The stored markers replaced by internal tokens that Markdown passes
    // through as text.
    static QString replaceStorageMarkers(const QString &storedText);

    // A parsed Markdown document (GitHub-flavoured: tables, strikethrough,
    // autolinks, task lists), owned by the caller; a new parser for every text.
    struct DocumentDeleter { void operator()(cmark_node *node) const; };
    using Document = std::unique_ptr<cmark_node, DocumentDeleter>;
    static Document parse(const QString &markdown);

    // The blocks built from the children of a parsed Markdown node.
    static void appendBlocks(cmark_node *parent, QList<ManuscriptBlock> &blocks, bool quote = false);
};

} // namespace zembra
