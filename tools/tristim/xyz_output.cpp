#include "xyz_output.h"

#include "json_text.h"

namespace tristim::cli {
namespace {

void JsonLab(const Lab& v, JsonWriter* j) {
    j->Open('{');
    j->Key("L").Number(v.L);
    j->Key("a").Number(v.a);
    j->Key("b").Number(v.b);
    j->Close();
}

void JsonStandard(const Comparison& c, JsonWriter* j) {
    j->Key("standard").Open('{');
    j->Key("name").String(c.reference_shown);
    JsonLab(c.reference, &j->Key("lab"));
    j->Key("parameters").String(ParametersText(c));
    if (c.Under2()) {
        j->Key("also_under").Open('{');
        j->Key("illuminant").String(c.second_shown);
        JsonLab(c.second_reference, &j->Key("lab"));
        j->Close();
    }
    if (c.Checked()) {
        j->Key("tolerance").Number(c.options->tolerance);
        j->Key("formula").String(FormulaName(c.options->formula));
        j->Key("failed").Integer(static_cast<long long>(c.failed));
    }
    j->Close();
}

void JsonHeader(const XyzHeader& h, JsonWriter* j) {
    j->Key("observer").String(h.observer);
    j->Key("illuminant").String(h.illuminant);
    j->Key("pitch").Integer(h.pitch);
    j->Key("method").String(h.method);
    j->Key("bandpass").String(h.bandpass);
    j->Key("white_point").Open('{');
    j->Key("X").Number(h.white.X);
    j->Key("Y").Number(h.white.Y);
    j->Key("Z").Number(h.white.Z);
    j->Close();
    j->Key("notes").Strings(h.notes.data(), h.notes.data() + h.notes.size());
    if (h.comparison != nullptr) JsonStandard(*h.comparison, j);
}

std::vector<std::string> TableComments(const XyzHeader& h) {
    std::vector<std::string> lines = h.comments;
    for (const std::string& n : h.notes) lines.push_back("note       " + n);
    lines.emplace_back("L*a*b*     CIE 1976, relative to the white point above");
    if (h.comparison != nullptr)
        for (const std::string& c : ComparisonLines(*h.comparison)) lines.push_back(c);
    return lines;
}

}  // namespace

Output XyzOutput(const XyzHeader& h, const Spectra& file, const SampleResults& r, const OutputForm& form,
                 std::string_view source) {
    Output o;
    o.results = {&file, &r, h.comparison, h.uncertainty, nullptr};
    AddIdentityColumns(file, true, &o.columns);
    const bool cgats_input = file.layout == Layout::kCgats;
    if (form.cgats && !cgats_input) AddCgatsSpectraColumns(file, &o.columns);
    AddXyzColumns(&o.columns);
    if (h.comparison != nullptr) AddComparisonColumns(*h.comparison, &o.columns);
    if (h.uncertainty != nullptr) AddUncertaintyColumns(&o.columns);
    o.table_comments = TableComments(h);
    o.json_header = [&h](JsonWriter* j) { JsonHeader(h, j); };
    o.cgats_keywords = {{"ILLUMINATION_NAME", h.illuminant_name},
                        {"OBSERVER_ANGLE", h.observer_angle},
                        {"WEIGHTING_METHOD", h.method},
                        {"BANDPASS_CORRECTION", h.bandpass}};
    if (h.comparison != nullptr) {
        o.cgats_keywords.emplace_back("COLOR_DIFFERENCE", ParametersText(*h.comparison));
        if (h.comparison->Under2()) o.cgats_keywords.emplace_back("ILLUMINATION_NAME_2", h.comparison->second_name);
    }
    if (form.cgats && cgats_input) o.cgats_input = source;
    return o;
}

}  // namespace tristim::cli
