# SPDX-License-Identifier: MIT
# Speed-up against threads for pi-agm and the parallel Chudnovsky peer, from the CSV of
# bench/threads.sh: the one-thread median over each median, one line per program and request.
# Called as: gnuplot -e "csv='threads.csv'; output='threads.svg'; machine='<processor, cores>'"
set terminal svg size 760,520 dynamic font "sans,12" background rgb "white"
set output output
set datafile separator ","
set key top left box opaque
set grid xtics ytics lc rgb "#dddddd"
set xlabel "threads"
set ylabel "speed-up over one thread (whole process, medians)"
set title sprintf("pi-agm -t N and chudnovsky-pi -t N\n%s", machine) noenhanced
# Lines "program request threads speed-up", one block per program and request.
speedups = sprintf("< awk -F, 'NR > 1 { key = $1 \" \" $2; if ($4 == 1) one[key] = $5; \
    if (key != last && NR > 2) print \"\\n\"; last = key; print key, $4, one[key] / $5 }' %s", csv)
series = system(sprintf("awk -F, 'NR > 1 && !seen[$1 \" \" $2]++ { print $1 \"/\" $2 }' %s", csv))
set datafile separator whitespace
maxthreads = real(system(sprintf("awk -F, 'NR > 1 && $4 > m { m = $4 } END { print m }' %s", csv)))
set xrange [0:maxthreads + 1]
set yrange [0:*]
plot for [i = 1:words(series)] speedups index (i - 1) using 3:4 with linespoints lw 2 pt 7 \
         title word(series, i) noenhanced, \
     x with lines dt 2 lc rgb "#999999" title "ideal"
