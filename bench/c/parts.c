/* What each piece of one statement and one jump costs on this machine, each timed alone.
 *
 *   parts [CALLS]
 *
 * Plain C models of the steps a statement passes through: take the next line from a
 * buffer, normalise its blanks and its command word's case, find the word among the 52
 * commands (in their order of comparison, and by length and letter), pick operand words,
 * read a numeral digit by digit in the extended format rounding to single precision at each
 * step (and with a shortcut for small whole numbers); then the file operations that a jump
 * back to the top of a script may make. Each runs CALLS times (a twentieth of that for the
 * file operations) on typical statements and is given in ns per call. A model to plan with:
 * none of this is the interpreter's code.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* The compiler must keep x and assume memory changed. */
#define KEEP(x) __asm__ volatile("" : : "g"(x) : "memory")

static long calls;

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void timed(const char *what, void (*piece)(void)) {
    piece(); /* once untimed, to have code and data in the caches */
    double t0 = seconds();
    piece();
    printf("  %-54s %8.1f ns\n", what, (seconds() - t0) / (double)calls * 1e9);
}

static const char *const statements[] = {"INC 1 1", "IF 1 1000000 done", "GOTO top", "ADDREG 2 1",
                                         "MUL 3 1.5", "SETSTR a hello", "IFSTR a top hello world again"};
enum { STATEMENTS = sizeof statements / sizeof statements[0] };

/* ---- the next CR-ended line of a held script; an LF after the CR is skipped */
static char held[4096];
static size_t held_length, held_at;

static size_t next_line(const char **line) {
    const char *from = held + held_at;
    const char *cr = memchr(from, '\r', held_length - held_at);
    size_t n = cr ? (size_t)(cr - from) : held_length - held_at;
    held_at += n + (cr != NULL);
    if (held_at < held_length && held[held_at] == '\n') held_at++;
    if (held_at >= held_length) held_at = 0; /* round again */
    *line = from;
    return n;
}

static void piece_line(void) {
    size_t sum = 0;
    const char *line;
    for (long i = 0; i < calls; i++) sum += next_line(&line);
    KEEP(sum);
}

/* ---- leading blanks dropped, runs of blanks made one, the first word in capitals */
static size_t normalise(const char *in, size_t n, char *out) {
    size_t i = 0, o = 0;
    while (i < n && in[i] == ' ') i++;
    int in_word = 1;
    for (; i < n; i++) {
        char c = in[i];
        if (c == ' ') {
            in_word = 0;
            if (o > 0 && out[o - 1] == ' ') continue;
        } else if (in_word && c >= 'a' && c <= 'z') {
            c = (char)(c - 'a' + 'A');
        }
        out[o++] = c;
    }
    out[o] = '\0';
    return o;
}

static void piece_normalise(void) {
    char out[256];
    size_t sum = 0;
    for (long i = 0; i < calls; i++) {
        const char *s = statements[i % STATEMENTS];
        sum += normalise(s, strlen(s), out);
        KEEP(out);
    }
    KEEP(sum);
}

/* ---- word k (from 1) of a normalised text, counted from its start each time */
static size_t word(const char *text, size_t n, int k, const char **at) {
    size_t from = 0;
    for (int j = 1; j < k; j++) {
        const char *blank = memchr(text + from, ' ', n - from);
        if (!blank) {
            *at = text + n;
            return 0;
        }
        from = (size_t)(blank - text) + 1;
    }
    const char *blank = memchr(text + from, ' ', n - from);
    *at = text + from;
    return (blank ? (size_t)(blank - text) : n) - from;
}

static void piece_words(void) {
    const char *text = "IF 1 1000000 done", *at;
    size_t n = strlen(text), sum = 0;
    for (long i = 0; i < calls; i++) {
        for (int k = 2; k <= 4; k++) sum += word(text, n, k, &at);
        KEEP(at);
    }
    KEEP(sum);
}

/* ---- the command words in their order of comparison; FOR matches as a prefix */
static const char *const commands[] = {
    "CURPOS", "ADDSTR", "COPYSTR", "COPY", "RESET", "DELAY", "GETPOS", "SNSDISP", "ABS",
    "EXP", "BEEP", "ALERT", "RAND", "RSEED", "ROUND", "SWAPSTR", "SWAP", "INT", "SINE",
    "COSINE", "TANGENT", "LOG", "BASELOG", "SNSSET", "WHILE", "NEXT", "FOR", "IFSTR",
    "APPEND", "CLR", "PREPEND", "MUL", "DIV", "MULREG", "DIVREG", "ADDREG", "SUBREG",
    "DISPLAY", "SET", "INC", "IF", "GOTO", "DEC", "NEG", "EXEC", "DISPNUM", "STOP",
    "DISPSTR", "SETSTR", "GETSTR", "GETNUM", "GETKEY"};
enum { COMMANDS = sizeof commands / sizeof commands[0], FOR_ROW = 26 };
static size_t command_length[COMMANDS];

static int in_order(const char *w, size_t n) {
    for (int row = 0; row < COMMANDS; row++) {
        if (row == FOR_ROW ? n >= 3 && memcmp(w, "FOR", 3) == 0
                           : command_length[row] == n && memcmp(commands[row], w, n) == 0)
            return row;
    }
    return -1;
}

/* Rows grouped by word length and first letter: one or two compares for most words. */
static signed char by_letter[8][26][4];

static void group_rows(void) {
    memset(by_letter, -1, sizeof by_letter);
    for (int row = 0; row < COMMANDS; row++) {
        signed char *slot = by_letter[command_length[row]][commands[row][0] - 'A'];
        while (*slot >= 0) slot++;
        *slot = (signed char)row;
    }
}

static int by_length(const char *w, size_t n) {
    if (n >= 3 && memcmp(w, "FOR", 3) == 0) return FOR_ROW;
    if (n >= 8 || w[0] < 'A' || w[0] > 'Z') return -1;
    const signed char *slot = by_letter[n][w[0] - 'A'];
    for (int k = 0; k < 4 && slot[k] >= 0; k++)
        if (memcmp(commands[slot[k]], w, n) == 0) return slot[k];
    return -1;
}

static void piece_order_inc(void) {
    int sum = 0;
    for (long i = 0; i < calls; i++) {
        const char *w = "INC";
        KEEP(w);
        sum += in_order(w, 3);
    }
    KEEP(sum);
}

static void piece_order_setstr(void) {
    int sum = 0;
    for (long i = 0; i < calls; i++) {
        const char *w = "SETSTR";
        KEEP(w);
        sum += in_order(w, 6);
    }
    KEEP(sum);
}

static void piece_by_length(void) {
    static const char *const words[] = {"INC", "IF", "GOTO", "ADDREG", "MUL", "SETSTR", "IFSTR"};
    int sum = 0;
    for (long i = 0; i < calls; i++) {
        const char *w = words[i % 7];
        KEEP(w);
        sum += by_length(w, strlen(w));
    }
    KEEP(sum);
}

/* ---- a numeral read digit by digit: each digit's place value in the extended format,
 * the sum rounded to single precision after each step */
static long double power_of_ten(unsigned k) {
    long double p = 1.0L;
    while (k--) p *= 10.0L;
    return p;
}

static float digits_value(const char *digits, size_t n) {
    float sum = 0.0f;
    for (size_t i = 0; i < n; i++) {
        float digit = (float)(digits[n - 1 - i] - '0');
        sum = (float)(power_of_ten((unsigned)i) * digit + sum);
    }
    return sum;
}

static float read_numeral(const char *s, size_t n) {
    int negative = n > 0 && s[0] == '-';
    if (negative) s++, n--;
    const char *dot = memchr(s, '.', n);
    size_t whole = dot ? (size_t)(dot - s) : n;
    float value = digits_value(s, whole);
    if (dot) {
        size_t places = n - whole - 1;
        float fraction = digits_value(dot + 1, places);
        fraction = (float)(fraction / power_of_ten((unsigned)places));
        value = (float)((long double)value + fraction);
    }
    return negative ? -value : value;
}

/* A small whole number is exact at every step of the digit walk, so it can skip the walk. */
static float read_numeral_shortcut(const char *s, size_t n) {
    if (n > 0 && n <= 7) {
        unsigned v = 0;
        size_t i = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') v = v * 10 + (unsigned)(s[i++] - '0');
        if (i == n && v <= 3355443) return (float)v;
    }
    return read_numeral(s, n);
}

static void read_many(float (*reader)(const char *, size_t), const char *numeral) {
    size_t n = strlen(numeral);
    float sum = 0.0f;
    for (long i = 0; i < calls; i++) {
        const char *w = numeral;
        KEEP(w);
        sum += reader(w, n);
    }
    KEEP(sum);
}

static void piece_numeral_1(void) { read_many(read_numeral, "1"); }
static void piece_numeral_7(void) { read_many(read_numeral, "1000000"); }
static void piece_numeral_fraction(void) { read_many(read_numeral, "1.5"); }
static void piece_numeral_shortcut(void) { read_many(read_numeral_shortcut, "1000000"); }

/* ---- a jump's file operations, on a small script */
static char path[4096];

static void piece_open_close(void) {
    for (long i = 0; i < calls; i++) close(open(path, O_RDONLY));
}

static void piece_open_read_close(void) {
    char b[4096];
    for (long i = 0; i < calls; i++) {
        int f = open(path, O_RDONLY);
        ssize_t got = read(f, b, sizeof b);
        KEEP(got);
        close(f);
    }
}

static void piece_fopen(void) {
    for (long i = 0; i < calls; i++) {
        FILE *f = fopen(path, "rb");
        int c = getc(f);
        KEEP(c);
        fclose(f);
    }
}

static void piece_lseek_read(void) {
    char b[4096];
    int f = open(path, O_RDONLY);
    for (long i = 0; i < calls; i++) {
        lseek(f, 0, SEEK_SET);
        ssize_t got = read(f, b, sizeof b);
        KEEP(got);
    }
    close(f);
}

static void piece_pread(void) {
    char b[4096];
    int f = open(path, O_RDONLY);
    for (long i = 0; i < calls; i++) {
        ssize_t got = pread(f, b, sizeof b, 0);
        KEEP(got);
    }
    close(f);
}

static void piece_stat(void) {
    struct stat st;
    for (long i = 0; i < calls; i++) {
        stat(path, &st);
        KEEP(st.st_mtime);
    }
}

static void piece_fstat(void) {
    struct stat st;
    int f = open(path, O_RDONLY);
    for (long i = 0; i < calls; i++) {
        fstat(f, &st);
        KEEP(st.st_mtime);
    }
    close(f);
}

int main(int argc, char **argv) {
    calls = argc > 1 ? atol(argv[1]) : 2000000;
    for (int row = 0; row < COMMANDS; row++) command_length[row] = strlen(commands[row]);
    group_rows();
    for (int copy = 0; copy < 20; copy++)
        for (int i = 0; i < STATEMENTS; i++)
            held_length += (size_t)sprintf(held + held_length, "%s\r\n", statements[i]);

    const char *tmp = getenv("TMPDIR");
    snprintf(path, sizeof path, "%s/rgs-parts.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    int f = mkstemp(path);
    if (f < 0 || write(f, held, 60) != 60) {
        perror(path);
        return 1;
    }
    close(f);

    printf("one statement's pieces (ns per call, %ld calls):\n", calls);
    timed("next line of a held script (memchr for CR, LF skipped)", piece_line);
    timed("normalise a typical statement", piece_normalise);
    timed("operand words 2 to 4 of 'IF 1 1000000 done'", piece_words);
    timed("command word in order of comparison: INC (row 40)", piece_order_inc);
    timed("command word in order of comparison: SETSTR (row 49)", piece_order_setstr);
    timed("command word by length and first letter", piece_by_length);
    timed("numeral digit by digit: \"1\"", piece_numeral_1);
    timed("numeral digit by digit: \"1000000\"", piece_numeral_7);
    timed("numeral digit by digit: \"1.5\"", piece_numeral_fraction);
    timed("numeral with the whole-number shortcut: \"1000000\"", piece_numeral_shortcut);
    calls /= 20;
    printf("one jump's file operations (ns per call, %ld calls):\n", calls);
    timed("open + close", piece_open_close);
    timed("open + read + close (a whole small script)", piece_open_read_close);
    timed("fopen + getc + fclose", piece_fopen);
    timed("lseek + read, the descriptor kept", piece_lseek_read);
    timed("pread at offset 0, the descriptor kept", piece_pread);
    timed("stat (has the script been replaced?)", piece_stat);
    timed("fstat", piece_fstat);
    unlink(path);
    return 0;
}
