/* The loop workloads written straight in C: what the work itself costs, with no interpreter.
 *
 *   native count|forloop|output|strings N
 *
 * The registers are volatile single-precision floats and every string operation goes
 * through memory the compiler is told it cannot see into, so each iteration keeps the loads,
 * stores, copies and compares of the script's statements; nothing is folded away. Each
 * workload prints what its rgs script prints, so the runner checks it the same way.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The compiler must assume that the bytes at p are read and written here. */
static void opaque(const void *p) { __asm__ volatile("" : : "r"(p) : "memory"); }

static void count(float n) {
    volatile float r1 = 0.0f;
    do r1 = r1 + 1.0f;
    while (r1 != n);
    printf(" %.0f\n", (double)r1);
}

static void forloop(float n) {
    volatile float r1 = 1.0f, r2 = 0.0f, r3 = 1.0f, last = n;
    for (;;) {
        r2 = r2 + r1;
        r3 = r3 * 1.5f;
        r3 = r3 / 1.5f;
        if (r1 == last) break;
        r1 = r1 + 1.0f;
    }
    printf(" %.0f\n %g\n", (double)r1, (double)r3);
}

static void output(long n) {
    for (long i = 1; i <= n; i++) {
        fputs("The quick brown fox jumps over the lazy dog\n", stdout);
        printf(" %ld\n", i);
    }
}

struct text {
    char bytes[64];
    size_t length;
};

static void set_text(struct text *t, const char *s) {
    t->length = strlen(s);
    memcpy(t->bytes, s, t->length);
    opaque(t);
}

static void append_text(struct text *t, const char *s) {
    size_t more = strlen(s);
    memcpy(t->bytes + t->length, s, more);
    t->length += more;
    opaque(t);
}

static int same_text(const struct text *t, const char *s) {
    opaque(t);
    size_t length = strlen(s);
    return t->length == length && memcmp(t->bytes, s, length) == 0;
}

static int strings(float n) {
    static struct text a, b;
    volatile float r1 = 0.0f;
    for (;;) {
        set_text(&a, "hello ");
        append_text(&a, "world ");
        append_text(&a, "again ");
        set_text(&b, "hello world ");
        if (same_text(&a, "hello world ") || same_text(&b, "hello there ")) break;
        r1 = r1 + 1.0f;
        if (r1 == n) {
            printf(" %.0f\n%.*s\n", (double)r1, (int)a.length, a.bytes);
            return 0;
        }
        if (!same_text(&a, "hello world again ")) break;
    }
    puts("mismatch");
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: native count|forloop|output|strings N\n", stderr);
        return 2;
    }
    const char *workload = argv[1];
    long n = atol(argv[2]);
    if (strcmp(workload, "count") == 0) count((float)n);
    else if (strcmp(workload, "forloop") == 0) forloop((float)n);
    else if (strcmp(workload, "output") == 0) output(n);
    else if (strcmp(workload, "strings") == 0) return strings((float)n);
    else {
        fprintf(stderr, "native: no workload %s\n", workload);
        return 2;
    }
    return 0;
}
