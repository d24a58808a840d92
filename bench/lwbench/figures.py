"""Small statistics shared by the instruments."""
import math


def percentile(xs, q):
    """The q-th percentile (0..100) by nearest rank; None for no data."""
    if not xs:
        return None
    xs = sorted(xs)
    k = max(0, min(len(xs) - 1, math.ceil(q / 100.0 * len(xs)) - 1))
    return xs[k]


def ms(x):
    return "—" if x is None else f"{x * 1000:.1f} ms"


def spread(xs):
    """p50 / p99 / max of durations in seconds, as text."""
    return f"p50 {ms(percentile(xs, 50))}, p99 {ms(percentile(xs, 99))}, max {ms(max(xs) if xs else None)}"
