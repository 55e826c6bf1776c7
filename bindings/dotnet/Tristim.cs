// C# binding of the tristim library: the records and the 16 exports of
// include/tristim.h (Tristim.Native), and a safe wrapper (Tristim.Library)
// that checks its input, copies every array out with the length its pitch
// implies and raises exceptions for refusals.
//
// The library is found as "tristim": tristim.dll on Windows; on Linux under
// Mono, Tristim.dll.config maps the name to libtristim.so.1.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;

namespace Tristim
{
    [StructLayout(LayoutKind.Sequential)]
    public struct XyzTriple
    {
        public double X, Y, Z;
        public XyzTriple(double x, double y, double z) { X = x; Y = y; Z = z; }
        public override string ToString() { return string.Format("X {0:R}  Y {1:R}  Z {2:R}", X, Y, Z); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct XyzArrays
    {
        public IntPtr X, Y, Z;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct IlluminantRecord
    {
        public short Kind, FirstWavelength, LastWavelength, Step;
        public IntPtr Values;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct CmfRecord
    {
        public short FirstWavelength, LastWavelength, Step, Reserved;
        public IntPtr Arrays;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct ListItem
    {
        public int Id, TextId;
    }

    // The exports by their plain names; every parameter as the header declares it.
    public static class Native
    {
        const string Lib = "tristim";
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int Initialize(string text);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void GetWeightValue(int observer, int illuminant, out XyzArrays result);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int SetWeightValue(int observer, int illuminant, int pitch, ref XyzTriple white, int count, ref XyzArrays arrays);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern IntPtr GetWhitePoint(int observer, int illuminant);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void SetWavelengthPitch(int pitch);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern uint GetWavelengthPitch();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void GetCMF(int observer, out XyzArrays result);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int SetCMF(int observer, ref CmfRecord cmf);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int GetObserverListCount();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int GetObserverItem(int index, out ListItem item);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int SetIlluminant(int illuminant, ref IlluminantRecord record);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void GetIlluminant(int illuminant, ref IlluminantRecord record);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int ClearUserIlluminant(int illuminant);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int MakeCapabilityList(int pitch);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int GetIlluminantListCount();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int GetIlluminantItem(int index, out ListItem item);
    }

    // The library has no data for the request.
    public class TristimLookupException : KeyNotFoundException
    {
        public TristimLookupException(string message) : base(message) { }
    }

    // Another process kept moving the shared current pitch while the wrapper asked.
    public class TristimPitchException : InvalidOperationException
    {
        public TristimPitchException(string message) : base(message) { }
    }

    public sealed class WeightSet
    {
        public int Observer, Illuminant, Pitch;
        public int[] Wavelengths;          // value i of X, Y, Z belongs to Wavelengths[i] nm
        public double[] X, Y, Z;
        public XyzTriple WhitePoint;
    }

    public sealed class Spectrum
    {
        public int Illuminant, Kind;
        public int[] Wavelengths;
        public double[] Values;
    }

    // The safe wrapper. The current pitch is one value for every process of the
    // user that has the library loaded, so each query sets it, makes its calls,
    // reads it back, copies the answer (which lives in this process) and checks
    // that it looks like a set of the pitch asked for; two such reads in a row
    // must agree. Afterwards the pitch found is put back, unless another
    // process has set one of its own meanwhile.
    public static class Library
    {
        const int FirstNm = 360, LastNm = 780, MostValues = 32767, Attempts = 6, MissingPairs = 3;
        static readonly object Gate = new object();
        static bool started;

        public static int WeightCount(int pitch) { return (LastNm - FirstNm) / pitch + 1; }

        // Initialize, then the pitch and the C locale as they were: Initialize
        // sets the pitch to 10 for every process of the user and leaves the
        // environment's locale in force.
        public static void Start()
        {
            lock (Gate)
            {
                if (started) return;
                uint found = Native.GetWavelengthPitch();
                string locale = CLocale.Get();
                int ok = Native.Initialize("");
                if (locale != null) CLocale.Set(locale);
                if (ok != 1) throw new InvalidOperationException("the tristim library failed to start (Initialize returned 0)");
                if (Native.GetWavelengthPitch() == 10) Native.SetWavelengthPitch((int)found);
                started = true;
            }
        }

        static short Id(string name, int value)
        {
            if (value < short.MinValue || value > short.MaxValue)
                throw new ArgumentOutOfRangeException(name, value, name + " must be a 16-bit value (the library reads 16 bits only)");
            return (short)value;
        }

        static void CheckIlluminant(int illuminant)
        {
            if (!((illuminant >= 1 && illuminant <= 28) || (illuminant >= 40 && illuminant <= 42)))
                throw new ArgumentOutOfRangeException("illuminant", illuminant, "illuminant must be 1 to 28 or 40 to 42");
        }

        static void CheckFinite(string name, double[] values, int count)
        {
            if (values == null) throw new ArgumentNullException(name);
            if (values.Length != count)
                throw new ArgumentException(string.Format("{0} must hold {1} values, got {2}", name, count, values.Length), name);
            for (int i = 0; i < values.Length; i++)
                if (double.IsNaN(values[i]) || double.IsInfinity(values[i]))
                    throw new ArgumentException(string.Format("{0}[{1}] is not a finite number", name, i), name);
        }

        static double[] Copy(IntPtr address, int count)
        {
            var values = new double[count];
            Marshal.Copy(address, values, 0, count);
            return values;
        }

        static double SumInOrder(double[] values)
        {
            double total = 0;
            for (int i = 0; i < values.Length; i++) total = total + values[i];
            return total;
        }

        static bool Same(WeightSet a, WeightSet b)
        {
            if (a == null || b == null) return a == b;
            return a.WhitePoint.X == b.WhitePoint.X && a.WhitePoint.Y == b.WhitePoint.Y && a.WhitePoint.Z == b.WhitePoint.Z
                && Equal(a.X, b.X) && Equal(a.Y, b.Y) && Equal(a.Z, b.Z);
        }

        static bool Equal(double[] a, double[] b)
        {
            if (a.Length != b.Length) return false;
            for (int i = 0; i < a.Length; i++) if (a[i] != b[i]) return false;
            return true;
        }

        static List<int> CapabilityList(int pitch)
        {
            Native.MakeCapabilityList(pitch);
            var ids = new List<int>();
            int count = Native.GetIlluminantListCount();
            for (int i = 0; i < count; i++)
            {
                ListItem item;
                if (Native.GetIlluminantItem(i, out item) != 1) break;
                ids.Add(item.Id);
            }
            return ids;
        }

        // One read between setting the pitch and reading it back; null when
        // the pitch moved or the answer is not a set of this pitch.
        static bool ReadOnce(int observer, int illuminant, int pitch, IntPtr whiteOf1nm, out WeightSet set, out IntPtr whiteAddress)
        {
            set = null;
            Native.SetWavelengthPitch(pitch);
            XyzArrays a;
            Native.GetWeightValue(observer, illuminant, out a);
            whiteAddress = Native.GetWhitePoint(observer, illuminant);
            if (Native.GetWavelengthPitch() != (uint)pitch) return false;
            if (a.X == IntPtr.Zero || a.Y == IntPtr.Zero || a.Z == IntPtr.Zero || whiteAddress == IntPtr.Zero) return true;
            int n = WeightCount(pitch);
            set = new WeightSet {
                Observer = observer, Illuminant = illuminant, Pitch = pitch,
                X = Copy(a.X, n), Y = Copy(a.Y, n), Z = Copy(a.Z, n),
                WhitePoint = (XyzTriple)Marshal.PtrToStructure(whiteAddress, typeof(XyzTriple)),
                Wavelengths = new int[n],
            };
            for (int i = 0; i < n; i++) set.Wavelengths[i] = FirstNm + pitch * i;
            if (pitch == 10)
                // A 10 nm set's y factors add up to 100; its white point is not the 1 nm set's.
                return whiteAddress != whiteOf1nm && Math.Abs(SumInOrder(set.Y) - 100) < 0.01;
            // A 10 nm set read as 421 values is zero from value 43 on; the white
            // point of a 1 nm set is the sum of its factors in wavelength order.
            bool tail = false;
            for (int i = 43; i < n && !tail; i++) tail = set.Y[i] != 0 || set.X[i] != 0;
            return tail && SumInOrder(set.X) == set.WhitePoint.X && SumInOrder(set.Y) == set.WhitePoint.Y
                && SumInOrder(set.Z) == set.WhitePoint.Z;
        }

        static WeightSet Fetch(int observer, int illuminant, int pitch, out IntPtr whiteAddress)
        {
            IntPtr whiteOf1nm = IntPtr.Zero;
            if (pitch == 10) Fetch(observer, illuminant, 1, out whiteOf1nm);
            whiteAddress = IntPtr.Zero;
            uint found = Native.GetWavelengthPitch();
            int missing = 0;
            bool? known = null;
            try
            {
                for (int attempt = 0; attempt < Attempts; attempt++)
                {
                    if (attempt > 0) Thread.Sleep(attempt < 3 ? 0 : 1);
                    WeightSet first, second;
                    IntPtr firstWhite, secondWhite;
                    if (!ReadOnce(observer, illuminant, pitch, whiteOf1nm, out first, out firstWhite)) continue;
                    if (!ReadOnce(observer, illuminant, pitch, whiteOf1nm, out second, out secondWhite)) continue;
                    if (!Same(first, second) || firstWhite != secondWhite) continue;
                    if (first != null) { whiteAddress = firstWhite; return first; }
                    // A pitch moved away and back between the calls also gives
                    // nothing; a set the capability list names is there.
                    if (known == null) known = (observer == 1 || observer == 2) && CapabilityList(pitch).Contains(illuminant);
                    if (!known.Value && ++missing == MissingPairs) return null;
                }
            }
            finally
            {
                if (Native.GetWavelengthPitch() == (uint)pitch) Native.SetWavelengthPitch((int)found);
            }
            throw new TristimPitchException(string.Format(
                "the shared current pitch kept changing while asking at pitch {0}: another process is setting it; try again", pitch));
        }

        // The weight set of (observer, illuminant) at pitch 10 (43 values) or 1 (421), 360-780 nm.
        public static WeightSet Weights(int observer, int illuminant, int pitch = 10)
        {
            Id("observer", observer);
            Id("illuminant", illuminant);
            if (pitch != 10 && pitch != 1) throw new ArgumentOutOfRangeException("pitch", pitch, "pitch must be 10 or 1");
            Start();
            lock (Gate)
            {
                IntPtr white;
                WeightSet set = Fetch(observer, illuminant, pitch, out white);
                if (set == null)
                    throw new TristimLookupException(string.Format(
                        "the library has no weight set of observer {0} under illuminant {1} at pitch {2}", observer, illuminant, pitch));
                return set;
            }
        }

        public static XyzTriple WhitePoint(int observer, int illuminant, int pitch = 10)
        {
            return Weights(observer, illuminant, pitch).WhitePoint;
        }

        // Ids of the observers in order of first registration (the library lists
        // one item per registration; repeats are dropped).
        public static int[] Observers()
        {
            Start();
            lock (Gate)
            {
                var ids = new List<int>();
                int count = Native.GetObserverListCount();
                for (int i = 0; i < count; i++)
                {
                    ListItem item;
                    if (Native.GetObserverItem(i, out item) != 1) break;
                    if (!ids.Contains(item.Id)) ids.Add(item.Id);
                }
                return ids.ToArray();
            }
        }

        // Illuminants with weight sets for both built-in observers at pitch.
        public static int[] Illuminants(int pitch = 10)
        {
            if (pitch < 1 || pitch > short.MaxValue) throw new ArgumentOutOfRangeException("pitch", pitch, "pitch must be 1 to 32767");
            Start();
            lock (Gate) return CapabilityList(pitch).ToArray();
        }

        // The stored spectrum of an illuminant; room is given for the most
        // values a record can announce.
        public static Spectrum GetSpectrum(int illuminant)
        {
            Id("illuminant", illuminant);
            Start();
            IntPtr buffer = Marshal.AllocHGlobal(MostValues * sizeof(double));
            try
            {
                var record = new IlluminantRecord { Values = buffer };
                lock (Gate) Native.GetIlluminant(illuminant, ref record);
                if (record.Step == 0)
                    throw new TristimLookupException("the library has no spectrum of illuminant " + illuminant);
                int count = (short)((record.LastWavelength - record.FirstWavelength) / record.Step + 1);
                count = Math.Max(0, count);
                var s = new Spectrum { Illuminant = illuminant, Kind = record.Kind, Values = Copy(buffer, count), Wavelengths = new int[count] };
                for (int i = 0; i < count; i++) s.Wavelengths[i] = record.FirstWavelength + record.Step * i;
                return s;
            }
            finally
            {
                Marshal.FreeHGlobal(buffer);
            }
        }

        // Stores a spectrum at 1 nm from 360 or 380 nm, or at 5 nm from 360 nm,
        // reaching 780 nm: the layouts the library derives weight sets from.
        public static void SetIlluminant(int illuminant, int firstNm, int stepNm, double[] values)
        {
            CheckIlluminant(illuminant);
            if (values == null) throw new ArgumentNullException("values");
            int last = firstNm + stepNm * (values.Length - 1);
            bool placeable = (stepNm == 1 && (firstNm == 360 || firstNm == 380)) || (stepNm == 5 && firstNm == 360);
            if (!placeable || last < LastNm || values.Length > MostValues || last > short.MaxValue)
                throw new ArgumentException("a spectrum must run at 1 nm from 360 or 380 nm, or at 5 nm from 360 nm, to 780 nm or beyond");
            CheckFinite("values", values, values.Length);
            Start();
            GCHandle pin = GCHandle.Alloc(values, GCHandleType.Pinned);
            try
            {
                var record = new IlluminantRecord { Kind = 3, FirstWavelength = (short)firstNm, LastWavelength = (short)last,
                                                    Step = (short)stepNm, Values = pin.AddrOfPinnedObject() };
                lock (Gate)
                    if (Native.SetIlluminant(illuminant, ref record) != 1)
                        throw new ArgumentException("the library refused the spectrum of illuminant " + illuminant);
            }
            finally
            {
                pin.Free();
            }
        }

        // Registers a white point under key (SetIlluminant with a record of kind 2).
        public static void RegisterWhitePoint(int key, XyzTriple white)
        {
            short k = Id("key", key);
            CheckFinite("white", new[] { white.X, white.Y, white.Z }, 3);
            Start();
            GCHandle pin = GCHandle.Alloc(new[] { white.X, white.Y, white.Z }, GCHandleType.Pinned);
            try
            {
                var record = new IlluminantRecord { Kind = 2, Step = k, Values = pin.AddrOfPinnedObject() };
                lock (Gate) Native.SetIlluminant(0, ref record);
            }
            finally
            {
                pin.Free();
            }
        }

        // Adds or replaces the weight set of (observer, illuminant, pitch): 43
        // values per channel at pitch 10, 421 at pitch 1.
        public static void SetWeights(int observer, int illuminant, int pitch, XyzTriple white, double[] x, double[] y, double[] z)
        {
            Id("observer", observer);
            CheckIlluminant(illuminant);
            if (pitch != 10 && pitch != 1) throw new ArgumentOutOfRangeException("pitch", pitch, "pitch must be 10 or 1");
            int n = WeightCount(pitch);
            CheckFinite("x", x, n);
            CheckFinite("y", y, n);
            CheckFinite("z", z, n);
            CheckFinite("white", new[] { white.X, white.Y, white.Z }, 3);
            Start();
            GCHandle px = GCHandle.Alloc(x, GCHandleType.Pinned), py = GCHandle.Alloc(y, GCHandleType.Pinned),
                     pz = GCHandle.Alloc(z, GCHandleType.Pinned);
            try
            {
                var arrays = new XyzArrays { X = px.AddrOfPinnedObject(), Y = py.AddrOfPinnedObject(), Z = pz.AddrOfPinnedObject() };
                lock (Gate)
                    if (Native.SetWeightValue(observer, illuminant, pitch, ref white, n, ref arrays) != 1)
                        throw new ArgumentException("the library refused the weight set of illuminant " + illuminant);
            }
            finally
            {
                px.Free(); py.Free(); pz.Free();
            }
        }
    }

    // The C runtime's locale, which Initialize changes for the whole process.
    static class CLocale
    {
        [DllImport("libc", EntryPoint = "setlocale")] static extern IntPtr SetLocaleUnix(int category, string locale);
        [DllImport("msvcrt", EntryPoint = "setlocale", CallingConvention = CallingConvention.Cdecl)]
        static extern IntPtr SetLocaleWindows(int category, string locale);

        static bool Windows { get { return Environment.OSVersion.Platform == PlatformID.Win32NT; } }
        static int All { get { return Windows ? 0 : 6; } }  // LC_ALL of msvcrt and of glibc

        static IntPtr Call(string locale)
        {
            try { return Windows ? SetLocaleWindows(All, locale) : SetLocaleUnix(All, locale); }
            catch (DllNotFoundException) { return IntPtr.Zero; }
            catch (EntryPointNotFoundException) { return IntPtr.Zero; }
        }

        public static string Get()
        {
            IntPtr current = Call(null);
            return current == IntPtr.Zero ? null : Marshal.PtrToStringAnsi(current);
        }

        public static void Set(string locale) { Call(locale); }
    }
}
