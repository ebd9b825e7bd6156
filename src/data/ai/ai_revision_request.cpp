/*
 * Turns the choices made for one revision into the instruction texts for the model, a short
 * summary line and the settings for that request. Fixed texts come from one table indexed by the
 * preset's enum value. The instructions and the summary walk the presets in declaration order and
 * end with the trimmed custom text, so the two stay in step.
 */
#include "data/ai/ai_revision_request.h"

#include "data/util/ecma_whitespace.h"

namespace zembra {

namespace {

struct PresetTexts
{
    const char16_t *label;
    const char16_t *instruction;
};

// Looked up by position, so the rows must follow the declaration order of AiRevisionPreset; a
// misplaced row would pair a preset with another one's texts. For example, shorten has the value 3
// and reads the fourth row.
constexpr std::array<PresetTexts, 8> presetTexts{{
    {u"Spelling, grammar, punctuation",
     u"Correct spelling, grammar, punctuation, capitalization, spacing, and obvious typographical errors. "
     u"Preserve the wording, author voice, and meaning unless a correction requires a minimal change."},
    {u"Improve clarity", u"Make the text clearer and easier to follow without simplifying its ideas."},
    {u"Polish style", u"Polish the prose, remove awkward phrasing, and preserve the author voice."},
    {u"Shorten", u"Make the text more concise by removing repetition and unnecessary wording."},
    {u"Expand", u"Expand underdeveloped passages with useful detail while preserving meaning."},
    {u"Improve dialogue", u"Make dialogue more natural, distinct, and purposeful while preserving intent."},
    {u"Show, do not tell", u"Replace suitable explanatory passages with concrete action and sensory detail."},
    {u"Article scaffold",
     u"Create an article scaffold from the section title and supplied notes. Use Markdown ## headings for "
     u"sections and ### headings for useful subsections. Under each heading add one to three concise bullet "
     u"prompts for the material that belongs there. Include an introduction and a conclusion, preserve the "
     u"source language, and do not invent factual claims."},
}};

const PresetTexts &textsOf(AiRevisionPreset preset)
{
    return presetTexts.at(size_t(preset));
}

} // namespace

QString label(AiRevisionPreset preset)
{
    return QString::fromUtf16(textsOf(preset).label);
}

QString instruction(AiRevisionPreset preset)
{
    return QString::fromUtf16(textsOf(preset).instruction);
}

QStringList AiRevisionRequest::instructions() const
{
    QStringList result;
    for (AiRevisionPreset preset : allAiRevisionPresets) {
        if (presets.count(preset))
            result.append(instruction(preset));
    }
    // Trimmed here too, so that a custom text of whitespace alone adds no entry.
    const QString custom = ecma::trim(customInstruction);
    if (!custom.isEmpty())
        result.append(custom);
    return result;
}

QString AiRevisionRequest::summary() const
{
    QStringList parts;
    for (AiRevisionPreset preset : allAiRevisionPresets) {
        if (presets.count(preset))
            parts.append(label(preset));
    }
    const QString custom = ecma::trim(customInstruction);
    if (!custom.isEmpty())
        parts.append(custom);
    QString joined = parts.join(QStringLiteral("; "));
    if (joined.size() <= maxSummaryLength)
        return joined;
    // Cut to leave room for "..."; never between the two halves of a
    // surrogate pair, which would store a broken character.
    qsizetype cut = maxSummaryLength - 3;
    // With a joined text of 300 units cut is 237, and the three dots make 240. If unit 236 is the
    // first half of a pair, cut drops to 236 and the result has 239 units.
    if (joined.at(cut - 1).isHighSurrogate())
        --cut;
    return joined.left(cut) + QStringLiteral("...");
}

AiSettings AiRevisionRequest::applyTo(const AiSettings &settings) const
{
    // Endpoint, key and timeout are carried over; the settings passed in stay untouched.
    return settings.copyWith(model, reasoningEffort);
}

} // namespace zembra
