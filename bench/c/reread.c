/* The reading floor of an interpreter that holds no program: the jumps' searches, nothing run.
 *
 *   reread stdio|read|pread|mmap|memmem SCRIPT MARKER BODY JUMPS [first5]
 *
 * For each of JUMPS jumps: start again at the top of SCRIPT, read lines until one is the
 * MARKER (the whole line; with "first5", its first five characters less trailing blanks, the
 * rule of a loop's head), then read the BODY lines that follow, as running the loop would.
 * A line ends at CR, an LF just after the CR belongs to that end, and a Ctrl+Z ends the file.
 *
 * How the top is found again:
 *   stdio   fclose and fopen, lines by getdelim
 *   read    close and open, read(2) into 64 KiB, lines by memchr
 *   pread   one descriptor, pread(2) from offset 0 (sees an edit in place)
 *   mmap    mapped once, lines by memchr over the mapping (no system call at all)
 *   memmem  mapped once, memmem finds the marker's text, then its line is checked
 *
 * Prints the jumps, lines and bytes read, from which the runner works out a cost per byte.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum mode { STDIO, READ, PREAD, MMAP, MEMMEM };
static enum mode mode;
static const char *script;
static long lines_read, bytes_read;

static void fail(const char *what) {
    perror(what);
    exit(1);
}

/* ---- stdio */
static FILE *stream;
static char *stdio_line;
static size_t stdio_capacity;
static int stdio_done;

static void stdio_top(void) {
    if (stream) fclose(stream);
    stream = fopen(script, "rb");
    if (!stream) fail(script);
    stdio_done = 0;
}

static int stdio_next(const char **line, size_t *length) {
    if (stdio_done) return 0;
    ssize_t got = getdelim(&stdio_line, &stdio_capacity, '\r', stream);
    if (got <= 0) return 0;
    bytes_read += got;
    size_t n = (size_t)got;
    if (stdio_line[n - 1] == '\r') n--;
    else stdio_done = 1;
    const char *eof = memchr(stdio_line, 26, n);
    if (eof) {
        n = (size_t)(eof - stdio_line);
        stdio_done = 1;
    }
    int after = getc(stream);
    if (after == '\n') bytes_read++;
    else if (after != EOF) ungetc(after, stream);
    *line = stdio_line;
    *length = n;
    return 1;
}

/* ---- read and pread: a buffer of the file's bytes, refilled as the lines use it up */
static int fd = -1;
static char buffer[65536];
static size_t start, end; /* the unread bytes are buffer[start, end) */
static off_t file_offset; /* of buffer[end], for pread */
static int at_eof, lf_pending;

static void fill(void) {
    ssize_t got = mode == PREAD ? pread(fd, buffer + end, sizeof buffer - end, file_offset)
                                : read(fd, buffer + end, sizeof buffer - end);
    if (got < 0) fail("read");
    if (got == 0) {
        at_eof = 1;
        return;
    }
    file_offset += got;
    const char *eof = memchr(buffer + end, 26, (size_t)got);
    if (eof) {
        got = eof - (buffer + end);
        at_eof = 1;
    }
    end += (size_t)got;
}

static int buffered(void) {
    if (start == end && !at_eof) {
        start = end = 0;
        fill();
    }
    return start < end;
}

static void buffer_top(void) {
    if (mode == READ || fd < 0) {
        if (fd >= 0) close(fd);
        fd = open(script, O_RDONLY);
        if (fd < 0) fail(script);
    }
    start = end = 0;
    file_offset = 0;
    at_eof = lf_pending = 0;
}

static int buffer_next(const char **line, size_t *length) {
    if (lf_pending) {
        lf_pending = 0;
        if (buffered() && buffer[start] == '\n') {
            start++;
            bytes_read++;
        }
    }
    if (!buffered()) return 0;
    for (;;) {
        char *cr = memchr(buffer + start, '\r', end - start);
        if (cr || at_eof) {
            size_t n = cr ? (size_t)(cr - (buffer + start)) : end - start;
            *line = buffer + start;
            *length = n;
            start += n + (cr != NULL);
            bytes_read += (long)(n + (cr != NULL));
            lf_pending = cr != NULL;
            return 1;
        }
        memmove(buffer, buffer + start, end - start); /* a line split by the buffer's end */
        end -= start;
        start = 0;
        if (end == sizeof buffer) {
            fputs("reread: a line longer than the buffer\n", stderr);
            exit(1);
        }
        fill();
    }
}

/* ---- mmap and memmem */
static const char *map;
static size_t map_length, position;

static int map_next(const char **line, size_t *length) {
    if (position >= map_length) return 0;
    const char *from = map + position;
    const char *cr = memchr(from, '\r', map_length - position);
    size_t stop = cr ? (size_t)(cr - map) : map_length;
    size_t next = cr ? stop + 1 : stop;
    if (cr && next < map_length && map[next] == '\n') next++;
    *line = from;
    *length = stop - position;
    bytes_read += (long)(next - position);
    position = next;
    return 1;
}

static int is_marker(const char *line, size_t n, const char *marker, size_t marker_length,
                     int first5) {
    if (first5) {
        if (n > 5) n = 5;
        while (n > 0 && line[n - 1] == ' ') n--;
    }
    return n == marker_length && memcmp(line, marker, n) == 0;
}

/* The offset just past the first line that is the marker, found by its text. */
static size_t find_marker(const char *marker, size_t marker_length, int first5) {
    for (size_t from = 0;;) {
        const char *hit = memmem(map + from, map_length - from, marker, marker_length);
        if (!hit) {
            fputs("reread: marker not found\n", stderr);
            exit(1);
        }
        size_t at = (size_t)(hit - map);
        int line_start = at == 0 || map[at - 1] == '\r' ||
                         (map[at - 1] == '\n' && at >= 2 && map[at - 2] == '\r');
        position = at;
        const char *line;
        size_t n;
        long before = bytes_read;
        map_next(&line, &n);
        bytes_read = before;
        if (line_start && is_marker(line, n, marker, marker_length, first5)) return position;
        from = at + 1;
    }
}

int main(int argc, char **argv) {
    static const char *const modes[] = {"stdio", "read", "pread", "mmap", "memmem"};
    if (argc < 6) {
        fputs("usage: reread stdio|read|pread|mmap|memmem SCRIPT MARKER BODY JUMPS [first5]\n", stderr);
        return 2;
    }
    int known = 0;
    for (int m = 0; m < 5; m++)
        if (strcmp(argv[1], modes[m]) == 0) {
            mode = (enum mode)m;
            known = 1;
        }
    if (!known) {
        fprintf(stderr, "reread: no mode %s\n", argv[1]);
        return 2;
    }
    script = argv[2];
    const char *marker = argv[3];
    size_t marker_length = strlen(marker);
    long body = atol(argv[4]), jumps = atol(argv[5]);
    int first5 = argc > 6 && strcmp(argv[6], "first5") == 0;

    if (mode == MMAP || mode == MEMMEM) {
        int f = open(script, O_RDONLY);
        struct stat st;
        if (f < 0 || fstat(f, &st) < 0) fail(script);
        map_length = (size_t)st.st_size;
        map = mmap(NULL, map_length ? map_length : 1, PROT_READ, MAP_PRIVATE, f, 0);
        if (map == MAP_FAILED) fail("mmap");
        close(f);
        const char *eof = memchr(map, 26, map_length);
        if (eof) map_length = (size_t)(eof - map);
    }
    int (*next)(const char **, size_t *) =
        mode == STDIO ? stdio_next : mode == READ || mode == PREAD ? buffer_next : map_next;

    const char *line;
    size_t n;
    for (long j = 0; j < jumps; j++) {
        if (mode == MEMMEM) {
            position = find_marker(marker, marker_length, first5);
            bytes_read += (long)position;
            lines_read++;
        } else {
            if (mode == STDIO) stdio_top();
            else if (mode == MMAP) position = 0;
            else buffer_top();
            do {
                if (!next(&line, &n)) {
                    fputs("reread: marker not found\n", stderr);
                    return 1;
                }
                lines_read++;
            } while (!is_marker(line, n, marker, marker_length, first5));
        }
        for (long b = 0; b < body && next(&line, &n); b++) lines_read++;
    }
    printf("jumps=%ld lines=%ld bytes=%ld\n", jumps, lines_read, bytes_read);
    return 0;
}
