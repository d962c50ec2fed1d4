# Writes HostParameterOrder.txt: the host parameter identifiers of a fresh
# adapter over one flanger, in host order, built from the layout and
# order-key tables of the adapter's parameters (not from the code). Run once;
# review the diff of any change by hand.
blocks = []  # (order, [ids])
def add(order, ids): blocks.append((order, ids))
def dash(*parts): return " - ".join(p for p in parts if p)

# Effect plain records (hostTag 0), groups as declared.
main = ["Mode","Depth","Range","Rate","Feedback","Phase difference"]
adv = ["Delay","Min frequency","Max frequency","Jet","Jet phase","Saturation"]
for n in main: add(0,[dash("", "Main parameters", n)])
for n in adv: add(0,[dash("", "Advanced parameters", n)])
add(0,[dash("", "Synchronization", "Synchronization")])
for n in ["Length","Type","Phase"]: add(0,[dash("", "Synchronization", n)])
# Effect shape (special record "Shape", hostTag 0).
sg = ["Shape","Custom morph","Step sequencer","Smoothness"]
add(0,[dash("Shape", n) for n in sg])
add(78,[dash("Shape","Step sequencer","Value %d"%(i+1)) for i in range(32)])
add(78,[dash("Shape","Step sequencer","Shape %d"%(i+1)) for i in range(32)])
tr = ["Phase","Skew","Full skew","Halve"]
add(78,[dash("Shape","Transformations",n) for n in tr])
sh = []
for k in range(7): sh += ["Level %d"%(k+1), "Phase %d"%(k+1)]
add(78,[dash("Shape","Shape harmonics",n) for n in sh])
hn = ["Generator - Harmonicity","Generator - Slope","Generator - Fullness","Generator - Fundamental minimum",
      "Generator - Sample ratio","Post-processor - Sharpen","Post-processor - Noise","Post-processor - Clean",
      "Post-processor - Compress","Post-processor - Harmonize"]
for k in range(64): hn += ["Harmonics - Level %d"%(k+1), "Harmonics - Phase %d"%(k+1)]
add(78,[dash("Shape",n) for n in hn])
# Modulators.
for m in range(1,5):
    p = "LFO %d"%m
    r = lambda key, name: add(key,[dash(p,name)])
    r(0,"Enabled"); r(0,"Value"); r(3,"MaxValue"); r(0,"Range")
    for t in range(2,5):
        for n in ["Value","MaxValue","Range"]: r(71,"Parameter %d %s"%(t,n))
    r(0,"Frequency")
    for n in ["Length","Type","Phase"]: r(75,n)
    add(5,[dash(p,"Shape",n) for n in sg])
    add(78,[dash(p,"Shape","Step sequencer","Value %d"%(i+1)) for i in range(32)])
    add(78,[dash(p,"Shape","Step sequencer","Shape %d"%(i+1)) for i in range(32)])
    add(78,[dash(p,"Shape","Transformations",n) for n in tr])
    r(61,"Side-chain"); r(76,"Automated value")
    for key,n in [(10,"LFO modulation"),(5,"Attack"),(5,"Release"),(62,"Hold"),(62,"RMS length"),(5,"Phase"),
                  (5,"Interval size"),(5,"Threshold"),(9,"Level min"),(9,"Level max"),(6,"Bandpass min"),
                  (6,"Bandpass max"),(6,"Bandpass Q")]: r(key,"Follower - "+n)
    for key,n in [(10,"LFO modulation"),(5,"Threshold on"),(5,"Threshold off"),(5,"RMS length"),(5,"Phase"),
                  (5,"Interval size")]: r(key,"Envelope - "+n)
    ad = ["Delay","Attack","Hold","Decay","Release","Sustain","Smoothing","Attack shape","Decay shape",
          "Release shape","Reserved"]
    add(5,[dash(p,"Envelope",n) for n in ad])
    for n in ["LFO modulation","Speed","Smoothness","Phase","Interval size"]: r(10,"Randomizer - "+n)
    for key,n in [(50,"LFO modulation"),(50,"Shift octaves"),(50,"Shift semitones"),(50,"Shift cents"),
                  (50,"Min frequency"),(50,"Max frequency"),(54,"Min recognized frequency"),
                  (54,"Max recognized frequency"),(55,"Stabilization"),(74,"Speed"),(51,"Threshold"),
                  (51,"Detection accuracy"),(50,"Auto-tune speed"),(50,"Auto-tune depth")]: r(key,"Pitch - "+n)
# Multiparameters.
for m in range(1,5):
    t = "MultiParameter %d"%m
    add(0,[t])
    for n in ["Value","MaxValue","Range","Switch time"]: add(3,[dash(t,n)])
    for k in range(2,5):
        for n in ["Value","MaxValue","Range"]: add(71,[dash(t,"Parameter %d %s"%(k,n))])
# Controllers.
for k in range(1,33):
    for n in ["Enabled","Value","MaxValue","Range","Invert"]: add(73,[dash("MIDI controllers","Controller %d %s"%(k,n))])
for k in range(1,33):
    for n in ["Enabled","Value","MaxValue"]: add(73,[dash("MIDI note controllers","Note controller %d %s"%(k,n))])
out = []
for order, ids in sorted(blocks, key=lambda b: b[0]):  # stable
    out += ids
import os
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "HostParameterOrder.txt"),"w").write("\n".join(out)+"\n")
print(len(out))
