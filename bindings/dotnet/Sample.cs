// A sample host of the C# binding: prints the D65 / 2° weight set's white
// point and the XYZ of a grey, and with --check compares the binding's
// answers with the C results that the tristim program printed.
//   mono Sample.exe
//   mono Sample.exe --check WHITEPOINT.csv WEIGHTS.csv
// WHITEPOINT.csv: tristim whitepoint --observer 1931 --illuminant D65 --csv
// WEIGHTS.csv:    tristim weights --observer 1931 --illuminant D65 --csv
using System;
using System.Globalization;
using System.IO;
using System.Linq;
using Tristim;

static class Sample
{
    static int failures;

    static void Expect(bool ok, string what)
    {
        Console.WriteLine((ok ? "ok     " : "FAILED ") + what);
        if (!ok) failures++;
    }

    static double[] Row(string line)
    {
        return line.Split(',').Select(c => double.Parse(c, CultureInfo.InvariantCulture)).ToArray();
    }

    static void Expect<E>(Action call, string what) where E : Exception
    {
        try
        {
            call();
            Expect(false, what + ": no exception");
        }
        catch (E e)
        {
            Expect(true, what + ": " + e.GetType().Name);
        }
    }

    static int Check(string whitePath, string weightsPath)
    {
        // The program prints every digit (%.17g), so the doubles compare exactly.
        double[] white = Row(File.ReadAllLines(whitePath)[1]);
        XyzTriple w = Library.WhitePoint(1, 4);
        Expect(w.X == white[0] && w.Y == white[1] && w.Z == white[2], "white point of D65 / 2° is the C result " + w);

        string[] rows = File.ReadAllLines(weightsPath).Skip(1).ToArray();
        WeightSet set = Library.Weights(1, 4, 10);
        Expect(set.X.Length == 43 && set.Y.Length == 43 && set.Z.Length == 43 && rows.Length == 43,
               "the 10 nm set holds 43 values per channel");
        bool same = true;
        double sumY = 0;
        for (int i = 0; i < rows.Length; i++)
        {
            double[] r = Row(rows[i]);
            same &= r[0] == set.Wavelengths[i] && r[1] == set.X[i] && r[2] == set.Y[i] && r[3] == set.Z[i];
            sumY = sumY + set.Y[i];
        }
        Expect(same, "every factor is the C result");
        Expect(Math.Abs(sumY - 100) < 0.005, "its y factors add up to 100 (" + sumY.ToString("R", CultureInfo.InvariantCulture) + ")");
        Expect(Library.Weights(2, 4, 1).X.Length == 421, "the 1 nm set holds 421 values per channel");

        Expect<TristimLookupException>(() => Library.Weights(1, 29), "no weight set for illuminant 29");
        Expect<ArgumentOutOfRangeException>(() => Library.Weights(1, 65540), "illuminant 65540 is outside 16 bits");
        Expect<ArgumentException>(() => Library.SetIlluminant(40, 360, 10, new double[43]), "a 10 nm spectrum is refused");
        return failures == 0 ? 0 : 1;
    }

    static int Main(string[] args)
    {
        if (args.Length == 3 && args[0] == "--check") return Check(args[1], args[2]);
        if (args.Length != 0)
        {
            Console.Error.WriteLine("usage: mono Sample.exe [--check WHITEPOINT.csv WEIGHTS.csv]");
            return 2;
        }
        WeightSet d65 = Library.Weights(1, 4);
        Console.WriteLine("D65 / CIE 1931 2°, 10 nm: {0} values per channel, white point {1}", d65.Y.Length, d65.WhitePoint);
        double X = 0, Y = 0, Z = 0;
        for (int i = 0; i < d65.Y.Length; i++)
        {
            X = X + 0.5 * d65.X[i];
            Y = Y + 0.5 * d65.Y[i];
            Z = Z + 0.5 * d65.Z[i];
        }
        Console.WriteLine("a 50 % grey: X {0:F4}  Y {1:F4}  Z {2:F4}", X, Y, Z);
        Console.WriteLine("illuminants at 1 nm: {0}", string.Join(" ", Library.Illuminants(1)));
        return 0;
    }
}
