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

NumberPlace FirstDifference(const Results& r, int k) {
    return PlaceOf(r.comparison->d, [k](const Difference& d) -> const double& { return d.*kDifferenceColumns[k].value; });
}

NumberPlace SecondDifference(const Results& r, int k) {
    return PlaceOf(r.comparison->second,
                   [k](const Compared& c) -> const double& { return c.d.*kDifferenceColumns[k].value; });
}

NumberPlace SecondLab(const Results& r, int k) {
    return PlaceOf(r.comparison->second,
                   [k](const Compared& c) -> const double& { return k == 0 ? c.lab.L : k == 1 ? c.lab.a : c.lab.b; });
}

NumberPlace UncertaintyOfDifference(const Results& r, int) {
    return PlaceOf(r.comparison->u_de, [](const double& u) -> const double& { return u; });
}

// The Value of a number column: a number always, NaN too.
template <NumberPlace (*place)(const Results&, int)>
Value NumberValue(const Results& r, size_t s, int k) {
    return Value::Number(place(r, k).At(s));
}

Value Pass(const Results& r, size_t s, int) {
    const bool pass = r.comparison->pass[s] != 0;
    return Value::Flag(pass ? "pass" : "fail", pass);
}


// Where ΔE is below 3 u, its first-order u does not hold.
Value NotLinear(const Results& r, size_t s, int) {
    const bool flagged = r.comparison->u_not_linear[s] != 0;
    return Value::Flag(flagged ? "dE<3u" : "", flagged);
}

// A number column of the table: as wide as its head, 7 at least.
template <NumberPlace (*place)(const Results&, int)>
Column NumberColumn(const std::string& head, const std::string& json, const std::string& cgats, int arg) {
    return {head, head, json, cgats, static_cast<int>(std::max<size_t>(7, head.size())), 2, false,
            &NumberValue<place>, arg, "", place};
}

}  // namespace

void AddComparisonColumns(const Comparison& c, std::vector<Column>* out) {
    const CompareOptions& o = *c.options;
    for (int k = 0; k < kDifferenceCount; ++k) {
        const DifferenceColumn& d = kDifferenceColumns[k];
        out->push_back(NumberColumn<&FirstDifference>(d.head, std::string("difference/") + d.json, CgatsName(o, d), k));
    }
    if (c.Under2()) {
        const std::string at = "@" + c.second_name;
        const char* const heads[] = {"L*", "a*", "b*"};
        const char* const json[] = {"L", "a", "b"};
        const char* const cgats[] = {"LAB_L_2", "LAB_A_2", "LAB_B_2"};
        for (int k = 0; k < 3; ++k)
            out->push_back(NumberColumn<&SecondLab>(heads[k] + at, std::string("also_under/lab/") + json[k], cgats[k], k));
        for (int k = 0; k < kDifferenceCount; ++k) {
            const DifferenceColumn& d = kDifferenceColumns[k];
            out->push_back(NumberColumn<&SecondDifference>(d.head + at, std::string("also_under/difference/") + d.json,
                                                                 CgatsName(o, d) + "_2", k));
        }
    }
    // JSON gives the check before u(ΔE), the other forms after it.
    if (c.Checked()) out->push_back({"", "", "pass", "", 0, 0, false, &Pass, 0});
    if (c.Uncertain()) {
        out->push_back(NumberColumn<&UncertaintyOfDifference>(std::string("u(") + FormulaName(o.formula) + ")",
                                                                    "u_difference/u", "DE_U", 0));
        out->push_back({"u flag", "u flag", "u_difference/not_linear", "DE_U_FLAG", 6, 0, false, &NotLinear, 0});
    }
    if (c.Checked()) out->push_back({"result", "result", "", "QC_RESULT", 0, 0, false, &Pass, 0});
}

}  // namespace tristim::cli
