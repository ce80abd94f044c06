"""Reads a callgrind profile of a benchmark: how often a function was called, and (with a
callgrind_annotate --inclusive listing) the inclusive instructions of the stages given.

usage: callgrind_counts.py calls PROFILE CALLEE_PREFIX
       callgrind_counts.py stages PROFILE ANNOTATED SAMPLES_PER_CALL NAME
"""
import re
import sys

PROCESS_BLOCK = "NadrelProcessor::processBlock(juce::AudioBuffer<float>&"

# Stage label, function-name prefix (inclusive instructions).
STAGES = [
    ("whole processBlock", PROCESS_BLOCK),
    ("track path (distanceSpans)", "NadrelProcessor::distanceSpans("),
    ("  detector", "Detector::process("),
    ("  carve analysis", "Carve::analyse("),
    ("  carve bells", "Carve::process(float* const*"),
    ("  distance gains", "DistanceGain::process("),
    ("  send", "ReverbSend::process("),
    ("reverb (ReverbCharacters)", "ReverbCharacters::processSubBlock("),
    ("  early reflections", "EarlyReflections::render("),
    ("  JUCE convolution", "juce::dsp::Convolution::processSamples("),
    ("  own convolution", "PartitionedConvolution::process("),
    ("  FFTW", "nadrel_fftwf_execute_dft"),
    ("output stage", "OutputStage::process("),
    ("sanitise", "NadrelProcessor::sanitise("),
]


def count_calls(path, callee):
    calls, pending, names = 0, None, {}
    for line in open(path, errors="replace"):
        m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line)
        if m:
            if m.group(2):
                names[m.group(1)] = m.group(2)
            pending = names.get(m.group(1), "")
            continue
        m = re.match(r"c?fn=\((\d+)\) (.*)", line)
        if m:
            names[m.group(1)] = m.group(2)
        if line.startswith("calls=") and pending is not None:
            if pending.startswith(callee):
                calls += int(line.split("=")[1].split()[0])
            pending = None
    return calls


def total_instructions(path):
    total = 0
    for line in open(path, errors="replace"):
        if line.startswith("summary:") or line.startswith("totals:"):
            total = int(line.split()[1])
    return total


def stages(path, annotated, samples_per_call, name):
    calls = count_calls(path, PROCESS_BLOCK)
    samples = calls * samples_per_call
    totals = {}
    for line in open(annotated, errors="replace"):
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:(.*) \[", line)
        if not m:
            continue
        # A template's instances ("void NadrelProcessor::distanceSpans<1>(...") count as the function.
        function = re.sub(r"^void (?=\w+::)", "", re.sub(r"<\d+>\(", "(", m.group(2)))
        for label, prefix in STAGES:
            if function.startswith(prefix):
                totals[label] = totals.get(label, 0) + int(m.group(1).replace(",", ""))
    print(f"## {name}: {calls} calls of {samples_per_call} samples")
    print("| stage | instructions per sample |")
    print("|---|---:|")
    for label, _ in STAGES:
        if label in totals and samples:
            print(f"| {label} | {totals[label] / samples:,.0f} |")


if __name__ == "__main__":
    if sys.argv[1] == "calls":
        calls = count_calls(sys.argv[2], sys.argv[3])
        print(calls, total_instructions(sys.argv[2]))
    else:
        stages(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
