// The columns a comparison adds to the xyz outputs: each Difference's
// values under the run's light source and, with --also-under, the second
// one's L*a*b* and differences, then u(ΔE) and the tolerance check.
#include <algorithm>

#include "columns.h"
#include "comparison.h"

namespace tristim::cli {

std::string CgatsName(const CompareOptions& o, const DifferenceColumn& column) {
    const std::string name = column.cgats;
    if (name == "DE_1994" && o.textiles) return "DE_1994T";
    if (name == "DE_CMC" && o.params.cmc_l == 2 && o.params.cmc_c == 1) return "DE_CMC2";
    return name;
}

const char* FormulaName(Formula f) {
    return f == Formula::kDe00 ? "dE00" : f == Formula::kDe76 ? "dE*ab" : f == Formula::kDe94 ? "dE94" : "dECMC";
}

namespace {

Value FirstDifference(const Results& r, size_t s, int k) {
    return Value::Number(r.comparison->d[s].*kDifferenceColumns[k].value);
}

Value SecondDifference(const Results& r, size_t s, int k) {
    return Value::Number(r.comparison->second[s].d.*kDifferenceColumns[k].value);
}

Value SecondLab(const Results& r, size_t s, int k) {
    const Lab& lab = r.comparison->second[s].lab;
    return Value::Number(k == 0 ? lab.L : k == 1 ? lab.a : lab.b);
}

Value Pass(const Results& r, size_t s, int) {
    const bool pass = r.comparison->pass[s] != 0;
    return Value::Flag(pass ? "pass" : "fail", pass);
}

Value UncertaintyOfDifference(const Results& r, size_t s, int) { return Value::Number(r.comparison->u_de[s]); }

// Where ΔE is below 3 u, its first-order u does not hold.
Value NotLinear(const Results& r, size_t s, int) {
    const bool flagged = r.comparison->u_not_linear[s] != 0;
    return Value::Flag(flagged ? "dE<3u" : "", flagged);
}

// A number column of the table: as wide as its head, 7 at least.
Column NumberColumn(const std::string& head, const std::string& json, const std::string& cgats,
                    Value (*get)(const Results&, size_t, int), int arg) {
    return {head, head, json, cgats, static_cast<int>(std::max<size_t>(7, head.size())), 2, false, get, arg};
}

}  // namespace

void AddComparisonColumns(const Comparison& c, std::vector<Column>* out) {
    const CompareOptions& o = *c.options;
    for (int k = 0; k < kDifferenceCount; ++k) {
        const DifferenceColumn& d = kDifferenceColumns[k];
        out->push_back(NumberColumn(d.head, std::string("difference/") + d.json, CgatsName(o, d), &FirstDifference, k));
    }
    if (c.Under2()) {
        const std::string at = "@" + c.second_name;
        const char* const heads[] = {"L*", "a*", "b*"};
        const char* const json[] = {"L", "a", "b"};
        const char* const cgats[] = {"LAB_L_2", "LAB_A_2", "LAB_B_2"};
        for (int k = 0; k < 3; ++k)
            out->push_back(NumberColumn(heads[k] + at, std::string("also_under/lab/") + json[k], cgats[k], &SecondLab, k));
        for (int k = 0; k < kDifferenceCount; ++k) {
            const DifferenceColumn& d = kDifferenceColumns[k];
            out->push_back(NumberColumn(d.head + at, std::string("also_under/difference/") + d.json,
                                        CgatsName(o, d) + "_2", &SecondDifference, k));
        }
    }
    // JSON gives the check before u(ΔE), the other forms after it.
    if (c.Checked()) out->push_back({"", "", "pass", "", 0, 0, false, &Pass, 0});
    if (c.Uncertain()) {
        out->push_back(NumberColumn(std::string("u(") + FormulaName(o.formula) + ")", "u_difference/u", "DE_U",
                                    &UncertaintyOfDifference, 0));
        out->push_back({"u flag", "u flag", "u_difference/not_linear", "DE_U_FLAG", 6, 0, false, &NotLinear, 0});
    }
    if (c.Checked()) out->push_back({"result", "result", "", "QC_RESULT", 0, 0, false, &Pass, 0});
}

}  // namespace tristim::cli
