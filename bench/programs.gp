# Time against decimals for pi-agm and its MPFR peer, from the CSV files of run_programs.sh.
# Called as: gnuplot -e "programs='programs.csv'; growth='growth.csv'; output='programs.svg'"
set terminal svg size 720,480 dynamic font "sans,12" background rgb "white"
set output output
set datafile separator ","
set key top left
set logscale xy
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "decimals computed"
set ylabel "whole-process time (s, median, one core)"
set format x "10^{%L}"
set title "pi-agm and the MPFR peer (mpfr_const_pi + mpfr_get_str)" noenhanced
plot growth every ::1 using 2:4 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "pi-agm, 2^{16} to 2^{24} requested", \
     programs every ::1 using 2:4 with points pt 5 ps 1.2 lc rgb "#1f77b4" title "pi-agm, side by side with the peer", \
     programs every ::1 using 2:8 with linespoints lw 2 pt 9 ps 1.2 lc rgb "#d62728" title "MPFR peer"
