#include "number_text.h"
#include "xyz_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "cgats_text.h"
#include "json_text.h"
#include "text.h"


namespace tristim::cli {

namespace {

// The bytes that make a CSV cell quoted.
bool NeedsQuotes(char c) { return c == ',' || c == '"' || c == '\n'; }

// Whether a CSV cell must be quoted: a plain byte loop, as names are short.
bool NeedsQuotes(std::string_view s) { return std::any_of(s.begin(), s.end(), [](char c) { return NeedsQuotes(c); }); }

bool HasIds(const Spectra& f) { return !f.ids.empty(); }

// Sample s's name copied to *p and *p moved past it, where the sample has a
// name of at most room bytes that needs no quotes; false, with *p as it was,
// otherwise. One pass over the bytes checks and copies them.
bool CopyPlainName(const Spectra& f, size_t s, size_t room, char** p) {
    if (f.names.empty() || f.names[s].empty() || f.names[s].size() > room) return false;
    char* q = *p;
    for (const char c : f.names[s]) {
        if (NeedsQuotes(c)) return false;
        *q++ = c;
    }
    *p = q;
    return true;
}

// A value of the table, "-" where it has none.
std::string Value(double v, int decimals, int width) {
    return std::isnan(v) ? std::string(static_cast<size_t>(width) - 1, ' ') + "-" : Fixed(v, decimals, width);
}

// A sample's uncertainties in output order, and their names in CSV and JSON.
constexpr int kUncertaintyCount = 9;
const char* const kUncertaintyNames[kUncertaintyCount] = {"u_X", "u_Y", "u_Z", "r_XY", "r_XZ",
                                                          "r_YZ", "u_L", "u_a", "u_b"};

std::array<double, kUncertaintyCount> UncertaintyValues(const SampleUncertainty& u) {
    return {u.uX, u.uY, u.uZ, u.rXY, u.rXZ, u.rYZ, u.uL, u.ua, u.ub};
}

}  // namespace

std::string CsvCell(const std::string& s) {
    if (!NeedsQuotes(s)) return s;
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

void WriteTable(const XyzHeader& h, const Spectra& file, const std::vector<SampleResult>& r,
                const Put& put) {
    std::string text;
    std::string* out = &text;
    for (const std::string& c : h.comments) *out += "# " + c + "\n";
    for (const std::string& n : h.notes) *out += "# note       " + n + "\n";
    *out += "# L*a*b*     CIE 1976, relative to the white point above\n";
    if (h.comparison != nullptr)
        for (const std::string& c : ComparisonLines(*h.comparison)) *out += "# " + c + "\n";
    size_t id_width = 2, name_width = 6;
    for (size_t s = 0; s < file.samples; ++s) {
        if (HasIds(file)) id_width = std::max(id_width, Shown(file.ids[s]).size());
        name_width = std::max(name_width, Shown(file.Label(s)).size());
    }
    char line[256];
    auto pad = [](const std::string& s, size_t width) { return s + std::string(width > s.size() ? width - s.size() : 0, ' '); };
    if (HasIds(file)) *out += pad("id", id_width) + "  ";
    std::snprintf(line, sizeof line, "  %9s  %9s  %9s  %8s  %8s  %7s  %7s  %7s", "X", "Y", "Z", "x", "y", "L*", "a*", "b*");
    *out += pad("sample", name_width) + line + (h.comparison != nullptr ? TableHeads(*h.comparison) : "");
    if (h.uncertainty != nullptr)
        for (const char* name : {"u(X)", "u(Y)", "u(Z)", "r(X,Y)", "r(X,Z)", "r(Y,Z)", "u(L*)", "u(a*)", "u(b*)"})
            *out += "  " + std::string(9 - std::strlen(name), ' ') + name;
    *out += "\n";
    for (size_t s = 0; s < file.samples; ++s) {
        const SampleResult& v = r[s];
        if (HasIds(file)) *out += pad(Shown(file.ids[s]), id_width) + "  ";
        *out += pad(Shown(file.Label(s)), name_width) + "  " + Fixed(v.v.X, 4, 9) + "  " + Fixed(v.v.Y, 4, 9) + "  " +
                Fixed(v.v.Z, 4, 9) + "  " + Value(v.x, 5, 8) + "  " + Value(v.y, 5, 8) + "  " + Value(v.L, 2, 7) +
                "  " + Value(v.a, 2, 7) + "  " + Value(v.b, 2, 7) +
                (h.comparison != nullptr ? TableCells(*h.comparison, s) : "");
        if (h.uncertainty != nullptr) {
            const std::array<double, kUncertaintyCount> u = UncertaintyValues((*h.uncertainty)[s]);
            for (int k = 0; k < kUncertaintyCount; ++k) *out += "  " + Value(u[k], k < 6 ? 4 : 3, 9);
        }
        *out += "\n";
        HandOnRun(s, &text, put);
    }
    put(text);
}

void WriteCsv(const Spectra& file, const std::vector<SampleResult>& r, size_t from, size_t to, std::string* out,
              const Comparison* comparison, const std::vector<SampleUncertainty>* u) {
    if (from == 0) {
        *out += (HasIds(file) ? "id,sample,X,Y,Z,x,y,L*,a*,b*" : "sample,X,Y,Z,x,y,L*,a*,b*") +
                (comparison != nullptr ? CsvHeads(*comparison) : "");
        if (u != nullptr)
            for (const char* name : kUncertaintyNames) *out += std::string(",") + name;
        *out += "\n";
    }
    out->reserve(out->size() + (to - from) * (comparison != nullptr ? 520 : 200));  // about a line each
    // A row in one append: a short plain name, then 8 commas and numbers of
    // at most 24 characters, and the newline.
    constexpr size_t kNameRoom = 64;
    char buf[kNameRoom + (8 + kUncertaintyCount) * 25 + kFormatG17Room + kCsvRoom];
    for (size_t s = from; s < to; ++s) {
        const SampleResult& v = r[s];
        if (HasIds(file)) *out += CsvCell(file.ids[s]) + ",";
        char* p = buf;
        if (!CopyPlainName(file, s, kNameRoom, &p)) *out += CsvCell(file.Label(s));
        const double numbers[] = {v.v.X, v.v.Y, v.v.Z, v.x, v.y, v.L, v.a, v.b};
        if (std::isnan(v.x)) {  // no x, y, L*a*b*: empty cells
            p = FormatG17Cells(numbers, 3, ',', p);
            for (int k = 0; k < 5; ++k) *p++ = ',';
        } else {
            p = FormatG17Cells(numbers, 8, ',', p);
        }
        if (comparison != nullptr) p = CsvCells(*comparison, s, p);
        if (u != nullptr)  // empty cells for what is not defined
            for (const double value : UncertaintyValues((*u)[s])) {
                if (std::isnan(value)) *p++ = ',';
                else p = FormatG17Cells(&value, 1, ',', p);
            }
        *p++ = '\n';
        out->append(buf, static_cast<size_t>(p - buf));
    }
}

void WriteCsvRows(const Spectra& file, const std::vector<SampleResult>& r,
                  const Put& put, const Comparison* comparison,
                  const std::vector<SampleUncertainty>* u) {
    // Runs of kRun samples, each handed on once made: a big file's text is
    // never held whole.
    std::string run;
    for (size_t from = 0; from < file.samples; from += kRun) {
        run.clear();
        WriteCsv(file, r, from, std::min(file.samples, from + kRun), &run, comparison, u);
        put(run);
    }
}

void JsonSampleHead(const Spectra& file, size_t s, const Xyz& v, double x, double y, JsonWriter* json) {
    JsonWriter& j = *json;
    j.Open('{');
    if (HasIds(file)) j.Key("id").String(file.ids[s]);
    else j.Key("id").Null();
    if (!file.names.empty()) j.Key("name").String(file.names[s]);
    else j.Key("name").Null();
    j.Key("X").Number(v.X);
    j.Key("Y").Number(v.Y);
    j.Key("Z").Number(v.Z);
    j.Key("x").Number(x);
    j.Key("y").Number(y);
}

namespace {

void JsonLab(const Lab& v, JsonWriter* j) {
    j->Open('{');
    j->Key("L").Number(v.L);
    j->Key("a").Number(v.a);
    j->Key("b").Number(v.b);
    j->Close();
}

void JsonDifference(const Difference& d, JsonWriter* j) {
    j->Open('{');
    for (const DifferenceColumn& column : kDifferenceColumns) j->Key(column.json).Number(d.*column.value);
    j->Close();
}

}  // namespace

void WriteJson(const XyzHeader& h, const Spectra& file, const std::vector<SampleResult>& r,
               const Put& put) {
    std::string text;
    JsonWriter j(&text);
    j.Open('{');
    j.Key("header").Open('{');
    j.Key("observer").String(h.observer);
    j.Key("illuminant").String(h.illuminant);
    j.Key("pitch").Integer(h.pitch);
    j.Key("method").String(h.method);
    j.Key("bandpass").String(h.bandpass);
    j.Key("white_point").Open('{');
    j.Key("X").Number(h.white.X);
    j.Key("Y").Number(h.white.Y);
    j.Key("Z").Number(h.white.Z);
    j.Close();
    j.Key("notes").Strings(h.notes.data(), h.notes.data() + h.notes.size());
    const Comparison* c = h.comparison;
    if (c != nullptr) {
        j.Key("standard").Open('{');
        j.Key("name").String(c->reference_shown);
        JsonLab(c->reference, &j.Key("lab"));
        j.Key("parameters").String(ParametersText(*c));
        if (c->Under2()) {
            j.Key("also_under").Open('{');
            j.Key("illuminant").String(c->second_shown);
            JsonLab(c->second_reference, &j.Key("lab"));
            j.Close();
        }
        if (c->Checked()) {
            j.Key("tolerance").Number(c->options->tolerance);
            j.Key("formula").String(FormulaName(c->options->formula));
            j.Key("failed").Integer(static_cast<long long>(c->failed));
        }
        j.Close();
    }
    j.Close();
    // The samples, handed on a few thousand at a time.
    j.Key("samples").Open('[');
    for (size_t s = 0; s < file.samples; ++s) {
        const SampleResult& v = r[s];
        JsonSampleHead(file, s, v.v, v.x, v.y, &j);
        j.Key("L").Number(v.L);
        j.Key("a").Number(v.a);
        j.Key("b").Number(v.b);
        if (c != nullptr) {
            JsonDifference(c->d[s], &j.Key("difference"));
            if (c->Under2()) {
                j.Key("also_under").Open('{');
                JsonLab(c->second[s].lab, &j.Key("lab"));
                JsonDifference(c->second[s].d, &j.Key("difference"));
                j.Close();
            }
            if (c->Checked()) j.Key("pass").Bool(c->pass[s] != 0);
            if (c->Uncertain()) {
                j.Key("u_difference").Open('{');
                j.Key("u").Number(c->u_de[s]);
                j.Key("not_linear").Bool(c->u_not_linear[s] != 0);
                j.Close();
            }
        }
        if (h.uncertainty != nullptr) {
            const std::array<double, kUncertaintyCount> u = UncertaintyValues((*h.uncertainty)[s]);
            for (int k = 0; k < kUncertaintyCount; ++k) j.Key(kUncertaintyNames[k]).Number(u[k]);  // NaN: null
        }
        j.Close();
        HandOnRun(s, &text, put);
    }
    j.Close();
    j.Close();
    put(text);
}

namespace {

// The results, then the uncertainties (in UncertaintyValues' order) where there are any.
const char* const kResultFields[] = {"XYZ_X",    "XYZ_Y",    "XYZ_Z",    "LAB_L",    "LAB_A",
                                     "LAB_B",    "XYZ_X_U",  "XYZ_Y_U",  "XYZ_Z_U",  "XYZ_R_XY",
                                     "XYZ_R_XZ", "XYZ_R_YZ", "LAB_L_U",  "LAB_A_U",  "LAB_B_U"};

// A keyword of the output: numbers written as they are, other text quoted.
struct OutKeyword {
    std::string name, value;
    bool quoted;
};

bool IsNumber(std::string_view text) {
    double v = 0;
    return ParseNumber(text, &v) == NumberRead::kOk;
}

// A cell as one word: quoted where it is empty or holds a blank or would
// start a comment or a quoted word.
bool NeedsQuoting(std::string_view word) {
    return word.empty() || word.find_first_of(" \t") != std::string_view::npos || word.front() == '#' ||
           word.front() == '"';
}

void AppendWord(std::string_view word, std::string* out) {
    if (!NeedsQuoting(word)) {
        *out += word;
        return;
    }
    *out += '"';
    *out += word;
    *out += '"';
}

// CGATS has no escape for a quote inside a quoted word: a text that needs
// quoting and holds one cannot be written so that it reads back.
bool Quotable(std::string_view word) { return !NeedsQuoting(word) || word.find('"') == std::string_view::npos; }

void SetKeyword(std::vector<OutKeyword>* keywords, const std::string& name, const std::string& value) {
    for (OutKeyword& k : *keywords)
        if (k.name == name) {
            k = {name, value, true};
            return;
        }
    keywords->push_back({name, value, true});
}

}  // namespace

bool WriteCgats(const XyzHeader& h, std::string_view source, const Spectra& file,
                const std::vector<SampleResult>& r, const Put& put,
                std::string* error) {
    // CGATS input is walked again, set by set, beside the results.
    const bool cgats = file.layout == Layout::kCgats;
    Lines lines;
    lines.text = source;
    CgatsHeader in;
    if (cgats && !ReadCgatsHeader(&lines, "", &in, error)) {
        *error = "cannot read the input again as CGATS";
        return false;
    }
    std::string sheet = "CGATS.17";
    std::vector<OutKeyword> keywords;
    std::vector<std::string> fields;  // of the output, in order
    if (cgats) {
        sheet = in.sheet;
        for (const CgatsKeyword& k : in.keywords)
            keywords.push_back({std::string(k.name), std::string(k.value), !IsNumber(k.value)});
        fields.assign(in.fields.begin(), in.fields.end());
    } else {
        keywords = {{"ORIGINATOR", "tristim", true},
                    {"SPECTRAL_BANDS", std::to_string(file.bands()), false},
                    {"SPECTRAL_START_NM", ShortestText(file.nm.front()), false},
                    {"SPECTRAL_END_NM", ShortestText(file.nm.back()), false},
                    {"SPECTRAL_NORM", ShortestText(file.scale), false}};
        fields = {"SAMPLE_ID", "SAMPLE_NAME"};
        for (size_t b = 0; b < file.bands(); ++b) fields.push_back("SPEC_" + ShortestText(file.nm[b]));
    }
    SetKeyword(&keywords, "ILLUMINATION_NAME", h.illuminant_name);
    SetKeyword(&keywords, "OBSERVER_ANGLE", h.observer_angle);
    SetKeyword(&keywords, "WEIGHTING_METHOD", h.method);
    SetKeyword(&keywords, "BANDPASS_CORRECTION", h.bandpass);
    if (h.comparison != nullptr) {
        SetKeyword(&keywords, "COLOR_DIFFERENCE", ParametersText(*h.comparison));
        if (h.comparison->Under2()) SetKeyword(&keywords, "ILLUMINATION_NAME_2", h.comparison->second_name);
    }
    std::vector<std::string> result_fields(kResultFields, kResultFields + 6);
    if (h.comparison != nullptr) {
        const std::vector<std::string> more = CgatsFields(*h.comparison);
        result_fields.insert(result_fields.end(), more.begin(), more.end());
    }
    const size_t first_uncertainty = result_fields.size();
    if (h.uncertainty != nullptr) result_fields.insert(result_fields.end(), kResultFields + 6, std::end(kResultFields));
    std::vector<size_t> result_at(result_fields.size());  // the output field of each result: the input's own where it has it
    for (size_t k = 0; k < result_fields.size(); ++k) {
        result_at[k] = static_cast<size_t>(std::find(fields.begin(), fields.end(), result_fields[k]) - fields.begin());
        if (result_at[k] == fields.size()) fields.push_back(result_fields[k]);
    }

    const auto unwritable = [&](const std::string& what, const std::string& word) {
        *error = what + " '" + ShownCell(word) + "' holds a double quote, which a quoted CGATS word cannot: "
                 "give --csv or --json, or change it";
        return false;
    };
    for (const OutKeyword& kw : keywords)
        if (kw.quoted && kw.value.find('"') != std::string::npos) return unwritable(kw.name, kw.value);
    for (size_t s = 0; !cgats && s < file.samples; ++s) {
        if (HasIds(file) && !Quotable(file.ids[s])) return unwritable("sample " + std::to_string(s + 1) + "'s id", file.ids[s]);
        if (!Quotable(file.Label(s))) return unwritable("sample " + std::to_string(s + 1) + "'s name", file.Label(s));
    }

    std::string text = sheet + "\n";
    // A declared keyword's KEYWORD line comes before it, as strict readers need.
    const std::unordered_set<std::string_view> declared(in.declared.begin(), in.declared.end());
    for (const OutKeyword& kw : keywords) {
        if (declared.count(kw.name) > 0) text += "KEYWORD\t\"" + kw.name + "\"\n";
        text += kw.name + "\t" + (kw.quoted ? "\"" + kw.value + "\"" : kw.value) + "\n";
    }
    text += "NUMBER_OF_FIELDS\t" + std::to_string(fields.size()) + "\nNUMBER_OF_SETS\t" +
            std::to_string(file.samples) + "\nBEGIN_DATA_FORMAT\n";
    for (size_t f = 0; f < fields.size(); ++f) text += (f == 0 ? "" : "\t") + fields[f];
    text += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";

    // The sets, handed on a few thousand at a time.
    CgatsSets sets(&lines, in, "", error);
    std::vector<std::string_view> cells;
    std::vector<std::string> own(fields.size());  // the cells the output makes
    std::vector<std::string_view> row(fields.size());
    for (size_t s = 0; s < file.samples; ++s) {
        if (cgats) {
            if (!sets.Next(&cells)) {
                *error = "cannot read the input again as CGATS";
                return false;
            }
            std::copy(cells.begin(), cells.end(), row.begin());
        } else {
            own[0] = HasIds(file) ? file.ids[s] : std::to_string(s + 1);
            own[1] = file.Label(s);
            for (size_t b = 0; b < file.bands(); ++b) own[2 + b] = ShortestText(file.At(s, b) * file.scale);
            for (size_t f = 0; f < 2 + file.bands(); ++f) row[f] = own[f];
        }
        const double results[] = {r[s].v.X, r[s].v.Y, r[s].v.Z, r[s].L, r[s].a, r[s].b};
        for (int k = 0; k < 6; ++k) {
            // No value (a channel whose weights add up to 0): an empty word, "".
            own[result_at[k]] = std::isnan(results[k]) ? std::string() : ShortestText(results[k]);
            row[result_at[k]] = own[result_at[k]];
        }
        if (h.comparison != nullptr) {
            const std::vector<std::string> more = CgatsValues(*h.comparison, s);
            for (size_t k = 0; k < more.size(); ++k) {
                own[result_at[6 + k]] = more[k];
                row[result_at[6 + k]] = own[result_at[6 + k]];
            }
        }
        if (h.uncertainty != nullptr) {
            const std::array<double, kUncertaintyCount> u = UncertaintyValues((*h.uncertainty)[s]);
            for (size_t k = 0; k < u.size(); ++k) {
                const size_t at = result_at[first_uncertainty + k];
                own[at] = std::isnan(u[k]) ? std::string() : ShortestText(u[k]);
                row[at] = own[at];
            }
        }
        for (size_t f = 0; f < fields.size(); ++f) {
            if (f > 0) text += '\t';
            AppendWord(row[f], &text);
        }
        text += '\n';
        HandOnRun(s, &text, put);
    }
    text += "END_DATA\n";
    put(text);
    return true;
}

}  // namespace tristim::cli
