# SPDX-License-Identifier: MIT
# Time against decimals for pi-agm and its MPFR peer, from the CSV files of run_programs.sh:
# medians, with bars from the fastest to the slowest run; a point of a single run says so.
# Called as: gnuplot -e "programs='programs.csv'; growth='growth.csv'; output='programs.svg'"
#                    -e "machine='<processor, cores>'"
set terminal svg size 760,520 dynamic font "sans,12" background rgb "white"
set output output
set datafile separator ","
set key top left box opaque
set logscale xy
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "decimals computed"
set ylabel "whole-process time (s, one core): median, bars min to max"
set format x "10^{%L}"
set title sprintf("pi-agm and the MPFR peer (mpfr_const_pi + mpfr_get_str)\n%s", machine) noenhanced
single(runs) = runs == 1 ? "one run" : ""
plot growth every ::1 using 2:4:5:6 with yerrorlines lw 2 pt 7 lc rgb "#1f77b4" \
         title "pi-agm alone, requests 2^16 to 2^24" noenhanced, \
     growth every ::1 using 2:4:(single(column(3))) with labels left offset 1,-0.6 \
         font "sans,10" tc rgb "#1f77b4" notitle, \
     programs every ::1 using 2:4:5:6 with yerrorbars pt 5 ps 1.2 lc rgb "#1f77b4" \
         title "pi-agm, in turn with the peer", \
     programs every ::1 using 2:8:9:10 with yerrorlines lw 2 pt 9 ps 1.2 lc rgb "#d62728" \
         title "MPFR peer"
